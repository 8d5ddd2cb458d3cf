#pragma once
// The acceptance notice of one manuscript: its fields from the manuscript
// and the journal, the journal's seal written into our report folder, and
// the notice page from our own template and body text.

#include "engine/outcome.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace manudesk {

namespace notice_texts {
inline const QString kTitle = QStringLiteral("生成用稿通知");
inline const QString kNoBody = QStringLiteral("请选择用稿通知正文RTF格式模板！");
inline const QString kNoBodyToEdit = QStringLiteral("请先选择RTF模板！");
inline const QString kReportFailed = QStringLiteral("报表文件载入失败！");
inline const QString kPublisherSuffix = QStringLiteral("杂志社");
} // namespace notice_texts

struct NoticeFields {
    QString article_number;
    QString author;
    QString title;
    QString issue;        // 安排刊期
    QString sign_name;    // 发表刊物 + 杂志社
    QString sign_date;    // 2016年11月29日
    QString top_title;    // as sign_name
    QString seal_path;    // the written seal, empty when the journal has none
    QString seal_message; // why a seal could not be written
};

// The file the journal's seal is written to: data_dir()/report/tmp.jpg.
QString notice_seal_path();

// Reads the manuscript and the first journal of its 发表刊物; writes the
// seal bytes unchanged to notice_seal_path() when the journal has a seal.
NoticeFields fill_notice_fields(const QSqlDatabase &db, const QString &article_number,
                                const QDate &today = QDate::currentDate());

} // namespace manudesk
