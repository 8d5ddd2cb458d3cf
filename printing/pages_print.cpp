/*
 * Turns the data of a printed page into a Report that is ready to preview or print. The
 * certificate, waybill and notice builders load a JSON form through report_template_path() and
 * then overwrite its controls and parameters by name; the envelope is built from nothing. A Report
 * measures in millimetres, so other units are converted here. Setters ignore a name that the form
 * lacks, which matters because a user's own copy of a form may differ.
 */
#include "printing/pages_print.h"

#include <algorithm>

namespace manudesk {

Outcome build_certificate_report(Report &report, const CertificatePage &page)
{
    if (Outcome loaded = report.load(report_template_path(QStringLiteral("certificate.json"))); !loaded)
        return loaded;
    const CertificateTemplate &f = page.form;
    if (!f.picture.isEmpty())
        report.background_file = f.picture;
    report.print_background = page.print_background;
    const double paper_w = f.print_width, paper_h = f.print_height;
    // The form stores the sides of a lying page, so 纵向 swaps them: 297 x 210 becomes 210 wide and
    // 297 high.
    if (f.orientation == QStringLiteral("纵向"))
        report.paper_mm = QSizeF(paper_h, paper_w);
    else
        report.paper_mm = QSizeF(paper_w, paper_h);
    // Only the height comes from the loaded form; position and width come from the page.
    if (ReportControl *body = report.control(QStringLiteral("证书内容")))
        body->rect_mm = QRectF(f.content_left, f.content_top, f.content_width, body->rect_mm.height());
    // A missing body file leaves the box empty, as a missing picture does.
    if (!page.body_path.isEmpty())
        report.set_rich_text_file(QStringLiteral("证书内容"), page.body_path);
    if (ReportControl *seal = report.control(QStringLiteral("印章"))) {
        // A seal is round: its box is as high as it is wide.
        seal->rect_mm = QRectF(f.seal_left, f.seal_top, f.seal_diameter, f.seal_diameter);
        if (!f.seal.isEmpty())
            seal->picture_file = f.seal;
    }
    // Items without a text are set to an empty string, since a mark whose parameter is missing
    // would be printed literally.
    for (const QString &name : certificate_item_names())
        report.set_parameter(name, page.item_texts.value(name));
    return Outcome::success();
}

Outcome build_waybill_report(Report &report, const WaybillPage &page)
{
    if (Outcome loaded = report.load(report_template_path(QStringLiteral("kdd.json"))); !loaded)
        return loaded;
    report.background_file = page.background;
    for (const QString &item : waybill_items()) {
        const QString box = waybill_report_box(item);
        // A missing number counts as 0, which gives an empty box or a zero font size, and render()
        // draws no text for either.
        auto n = [&](const QString &suffix) { return page.numbers.value(item + suffix, 0.0); };
        report.set_text(box, page.texts.value(box));
        // The template measures in centimetres; the report in millimetres.
        report.set_rect(box, QRectF(n(QStringLiteral("左")) * 10.0, n(QStringLiteral("上")) * 10.0,
                                    n(QStringLiteral("宽")) * 10.0, n(QStringLiteral("高")) * 10.0));
        if (item != QStringLiteral("内件数量")) {
            report.set_font_size(box, n(QStringLiteral("字号")));
            report.set_letter_spacing(box, n(QStringLiteral("字距")));
        }
    }
    return Outcome::success();
}

Outcome build_notice_report(Report &report, const NoticePage &page)
{
    // Loading into a separate Report replaces the caller's form only when the file was read.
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
    // Moving the left edge keeps the seal's size: 14.0 cm becomes 140 mm.
    report.set_left(QStringLiteral("图章"), page.seal_left_cm * 10.0);
    report.set_top(QStringLiteral("图章"), page.seal_top_cm * 10.0);
    return ok;
}

Report envelope_report(const QList<EnvelopeText> &texts, const EnvelopeSize &size)
{
    Report r;
    // Envelope sizes and positions come in tenths of a millimetre: a long side of 2300 is 230 mm.
    r.paper_mm = QSizeF(size.long_side / 10.0, size.short_side / 10.0);
    int n = 0;
    for (const EnvelopeText &t : texts) {
        ReportControl c;
        c.name = QStringLiteral("文字%1").arg(++n);
        const double left = t.position.x() / 10.0, top = t.position.y() / 10.0;
        // Each box runs to the right and bottom paper edges. On 230 mm, text at 50 mm gets 180 mm;
        // the 1 mm minimum keeps the box from being empty.
        c.rect_mm =
            QRectF(left, top, std::max(1.0, r.paper_mm.width() - left), std::max(1.0, r.paper_mm.height() - top));
        c.text = t.text;
        c.font_size_pt = 12.0;
        c.wrap = false;
        r.controls.append(c);
    }
    return r;
}

} // namespace manudesk
