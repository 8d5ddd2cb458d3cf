#pragma once
// Certificate templates (a local SQLite file with a main table and an item
// table), the items filled from a manuscript, and the certificate page.

#include "engine/outcome.h"
#include "printing/local_store.h"
#include "printing/report_files.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

namespace manudesk {

namespace certificate_texts {
inline const QString kTitle = QStringLiteral("证书制作和打印");
inline const QString kAddTitle = QStringLiteral("新增模板设置");
inline const QString kRenameTitle = QStringLiteral("修改模板名称");
inline const QString kNameNeeded = QStringLiteral("请输入模板名称！");
inline const QString kSaved = QStringLiteral("模板数据保存完毕！");
inline const QString kAskDelete = QStringLiteral("确定要删除当前选择的证书模板么？");
inline const QString kNewNameEmpty = QStringLiteral("新名称不能为空！");
inline const QString kNotChanged = QStringLiteral("你没有修改过，不必保存！");
inline const QString kRenamed = QStringLiteral("修改完毕！");
inline const QString kNoTicked = QStringLiteral("请至少选择一条数据！");
inline const QString kNoBody = QStringLiteral("请先选择RTF模板！");
inline const QString kNoTemplate = QStringLiteral("没有选中的证书模板，未保存任何数据！");
inline const QString kReportFailed = QStringLiteral("证书报表载入失败，请检查报表是否被误删。");
inline const QString kNone = QStringLiteral("无");
inline const QString kSomeNotPrinted = QStringLiteral("有%1张证书未能打印！");
} // namespace certificate_texts

// The 14 item names in item order.
const QStringList &certificate_item_names();
// The six data-field entries: 无, 作者姓名, 作者单位, 文章标题, 发表刊物, 安排刊期.
const QStringList &certificate_data_fields();

struct PaperSize {
    QString text;
    int width_mm;
    int height_mm;
};
const QList<PaperSize> &certificate_paper_sizes();
std::optional<PaperSize> certificate_paper_size(const QString &text);

struct CertificateTemplate {
    QString number;    // 编号 MB001...
    QString name;      // 模板名称
    QString body_path; // RTF路径: our body text template
    QString picture;   // 证书图片
    QString seal;      // 印章图片
    int content_width = 150;
    int content_height = 100;
    int content_left = 20;
    int content_top = 50;
    QString paper = QStringLiteral("大20开 238*170 mm");
    QString orientation = QStringLiteral("横向");
    int print_width = 238;
    int print_height = 170;
    int seal_left = 120;
    int seal_top = 120;
    int seal_diameter = 40;
};

struct CertificateItem {
    QString name;
    QString content; // 项目内容
    QString field;   // 数据字段: 无 or a 文章信息表 column
};

struct CertificateResult : Outcome {
    QString number;
};

// data_dir()/data/mb.db
QString certificate_store_path();

class CertificateStore {
public:
    explicit CertificateStore(const QString &path = certificate_store_path());
    bool is_open() const { return store_.is_open(); }
    // True when this store made its file (a new installation).
    bool created() const { return created_; }
    // The template a new installation starts with: MB001 荣誉证书, its
    // items bound to the manuscript where it helps, paths left to defaults.
    CertificateResult add_shipped_template();
    QSqlDatabase db() const { return store_.db(); }

    // (编号, 模板名称) in insertion order.
    QList<QPair<QString, QString>> list() const;
    std::optional<CertificateTemplate> load(const QString &number) const;
    // The 14 items in item order; a missing row gives empty texts.
    QList<CertificateItem> items(const QString &number) const;
    QString next_number() const;

    // Adds the template with its 14 items in one transaction; the name must
    // not be empty. A proposed number taken meanwhile gives the next one.
    CertificateResult add(const CertificateTemplate &t, const QList<CertificateItem> &items);
    // Saves everything but number and name, and the 14 items (missing item
    // rows are written afresh).
    CertificateResult save(const QString &number, const CertificateTemplate &t, const QList<CertificateItem> &items);
    // Removes the template with its items.
    CertificateResult remove(const QString &number);
    CertificateResult rename(const QString &number, const QString &old_name, const QString &new_name);

private:
    bool created_ = false;
    LocalStore store_;
};

// An item's text for a manuscript: the fixed text, or the value of the
// bound 文章信息表 column (whitelisted; a hidden column gives nothing).
QString certificate_item_text(const QSqlDatabase &db, const CertificateItem &item, const QString &article_number);
// 作者姓名 of a manuscript (hidden: "***").
QString article_author(const QSqlDatabase &db, const QString &article_number);

// A shipped file (folder/name under data_dir()) copied there once, so the
// user can pick and edit it; returns its path there.
QString ensure_shipped_file(const QString &relative_path);
// A shipped file of the report folder (ensure_shipped_file("report/...")).
QString ensure_report_file(const QString &file_name);
// The certificate help text, copied once to data_dir()/zshelp.txt.
QString certificate_help_path();

// What an empty path box of a template shows (copied there on first use).
QString certificate_default_body();    // report/证书内容模板.rtf
QString certificate_default_picture(); // 证书样图/荣誉证书32开2.jpg
QString certificate_default_seal();    // 电子印章/Quelmar图章.jpg
// The acceptance notice's shipped body: report/用稿通知正文模板.rtf.
QString notice_default_body();
// The file filter of the body pickers: RTF, plain text still taken.
QString body_file_filter();

// What the certificate page takes from the window's boxes.
struct CertificatePage {
    CertificateTemplate form;
    bool print_background = false;
    QMap<QString, QString> item_texts; // by item name
    QString body_path;                 // body file: RTF or text
};

} // namespace manudesk
