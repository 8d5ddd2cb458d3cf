#include "printing/notice.h"

#include "core/app_state.h"
#include "core/db.h"
#include "core/rights.h"
#include "core/rows.h"
#include "core/settings.h"
#include "printing/local_store.h"

#include <QDir>
#include <QSaveFile>

namespace manudesk {

QString notice_seal_path()
{
    return QDir(report_folder()).filePath(QStringLiteral("tmp.jpg"));
}

QString notice_hidden_column()
{
    for (const QString &column : {QStringLiteral("作者姓名"), QStringLiteral("文章标题"), QStringLiteral("安排刊期"),
                                  QStringLiteral("发表刊物")})
        if (is_column_masked(column))
            return column;
    return {};
}

NoticeFields fill_notice_fields(const QSqlDatabase &db, const QString &article_number, const QDate &today)
{
    NoticeFields f;
    f.article_number = article_number;
    QString journal;
    const Fetched<Row> article = read_row(db, QStringLiteral("文章信息表"), article_number,
                                          {QStringLiteral("作者姓名"), QStringLiteral("文章标题"),
                                           QStringLiteral("安排刊期"), QStringLiteral("发表刊物")});
    if (article.has_value()) {
        // These prefill the window's boxes: a hidden column leaves its box empty.
        auto value = [&](const QString &column) { return prefill_text(column, article->text(column)); };
        f.author = value(QStringLiteral("作者姓名"));
        f.title = value(QStringLiteral("文章标题"));
        f.issue = value(QStringLiteral("安排刊期"));
        journal = article->text(QStringLiteral("发表刊物"));
        if (is_column_masked(QStringLiteral("发表刊物")))
            journal.clear();
    }
    f.sign_name = journal + notice_texts::kPublisherSuffix;
    f.top_title = f.sign_name;
    f.sign_date = chinese_date_text(today);

    if (journal.isEmpty())
        return f;
    // The first journal of that name.
    const Fetched<Row> row = read_row(db, QStringLiteral("合作期刊信息表"), journal, {QStringLiteral("期刊公章")},
                                      QStringLiteral("期刊名称"));
    if (!row.has_value())
        return f;
    const QByteArray seal = row->value(QStringLiteral("期刊公章")).toByteArray();
    if (seal.isEmpty())
        return f;
    // Written unchanged, whatever picture format the journal editor stored.
    const QString path = notice_seal_path();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(seal) != seal.size() || !out.commit()) {
        f.seal_message = out.errorString();
        return f;
    }
    f.seal_path = path;
    return f;
}

Outcome build_notice_report(Report &report, const NoticePage &page)
{
    Report loaded;
    const Outcome ok = loaded.load(report_template_path(QStringLiteral("ygtz.json")));
    if (ok)
        report = loaded;
    report.set_visible(QStringLiteral("标题"), page.text_title);
    report.set_visible(QStringLiteral("标题图片"), !page.text_title);
    if (page.text_title)
        report.set_text(QStringLiteral("标题"), page.title_text);
    else
        report.set_picture(QStringLiteral("标题图片"), page.title_picture);
    report.set_font(QStringLiteral("标题"), page.title_font, page.title_size);
    report.set_color(QStringLiteral("标题"), page.title_color);

    report.set_parameter(QStringLiteral("文稿编号"), page.number);
    report.set_parameter(QStringLiteral("作者姓名"), page.author);
    report.set_parameter(QStringLiteral("文章标题"), page.title);
    report.set_parameter(QStringLiteral("拟排刊期"), page.issue);
    report.set_parameter(QStringLiteral("落款名称"), page.sign_name);
    report.set_parameter(QStringLiteral("落款时间"), page.sign_date);
    report.set_rich_text_file(QStringLiteral("用稿正文"), page.body_path);

    report.set_picture(QStringLiteral("图章"), page.seal_path);
    report.set_left(QStringLiteral("图章"), page.seal_left_cm * 10.0);
    report.set_top(QStringLiteral("图章"), page.seal_top_cm * 10.0);
    return ok;
}

} // namespace manudesk
