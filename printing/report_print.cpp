/*
 * Reads, fills, draws and prints reports: pages of named controls measured in millimetres. A
 * Report is loaded from JSON, changed through setters that look controls up by name, and drawn by
 * render(), which serves the on-screen view, the print preview and the printer alike. Printing
 * shares one process-wide QPrinter, so a choice made in the print dialog stays in force for later
 * pages. The report's paper is applied to that printer again before each job.
 */
#include "printing/report_print.h"

#include "desk/dialogs.h"
#include "engine/settings.h"
#include "printing/rtf_print.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include <memory>

namespace manudesk {

namespace {

QString kind_name(ReportControlKind k)
{
    switch (k) {
    case ReportControlKind::Picture:
        return QStringLiteral("picture");
    case ReportControlKind::Line:
        return QStringLiteral("line");
    case ReportControlKind::RichText:
        return QStringLiteral("richtext");
    case ReportControlKind::Text:
        break;
    }
    return QStringLiteral("text");
}

// Reverses kind_name(). An unknown or missing word becomes Text, so such a control still loads.
ReportControlKind kind_from(const QString &s)
{
    if (s == QLatin1String("picture"))
        return ReportControlKind::Picture;
    if (s == QLatin1String("line"))
        return ReportControlKind::Line;
    if (s == QLatin1String("richtext"))
        return ReportControlKind::RichText;
    return ReportControlKind::Text;
}

// Missing or unknown words mean left and top. halign_name() and valign_name() must write the same
// words, or a saved alignment would be lost on reading.
Qt::Alignment align_from(const QString &h, const QString &v)
{
    Qt::Alignment a = Qt::AlignLeft;
    if (h == QLatin1String("center"))
        a = Qt::AlignHCenter;
    else if (h == QLatin1String("right"))
        a = Qt::AlignRight;
    if (v == QLatin1String("center"))
        a |= Qt::AlignVCenter;
    else if (v == QLatin1String("bottom"))
        a |= Qt::AlignBottom;
    else
        a |= Qt::AlignTop;
    return a;
}

QString halign_name(Qt::Alignment a)
{
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    return QStringLiteral("left");
}

QString valign_name(Qt::Alignment a)
{
    if (a & Qt::AlignVCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignBottom)
        return QStringLiteral("bottom");
    return QStringLiteral("top");
}

// Pictures come from files the user picked; an unreadable one draws nothing.
QImage read_picture(const QString &file)
{
    if (file.isEmpty())
        return {};
    QImage image;
    image.load(file);
    return image;
}

QFont control_font(const ReportControl &c)
{
    QFont font;
    if (!c.font_family.isEmpty())
        font.setFamilies({c.font_family});
    // Qt rejects point sizes of zero or less, so the default size stays in that case.
    if (c.font_size_pt > 0)
        font.setPointSizeF(c.font_size_pt);
    font.setBold(c.bold);
    return font;
}

// Qt scales absolute letter spacing with the device's resolution by a
// factor of its own; measure it, so the spacing lands once, in points.
void apply_letter_spacing(QFont &font, double spacing_pt, const QPaintDevice *device)
{
    if (spacing_pt == 0.0 || !device)
        return;
    // Converts points to device units: 2 pt at 600 dpi is 2 * 600 / 72 = 16.67.
    const double wanted = spacing_pt * device->logicalDpiX() / 72.0;
    QFont probe = font;
    const double plain = QFontMetricsF(probe, device).horizontalAdvance(QStringLiteral("0"));
    // A trial spacing of 100 shows how far one unit really moves the text. If "0" grows by 625,
    // one unit is worth 6.25, so a wanted 16.67 is set as 2.67. Without a measurable effect the
    // spacing becomes 0 rather than dividing by zero.
    probe.setLetterSpacing(QFont::AbsoluteSpacing, 100.0);
    const double spaced = QFontMetricsF(probe, device).horizontalAdvance(QStringLiteral("0"));
    const double per_unit = (spaced - plain) / 100.0;
    font.setLetterSpacing(QFont::AbsoluteSpacing, per_unit > 0 ? wanted / per_unit : 0.0);
}

// Rich text is laid out on a fixed fine grid, so a preview breaks its lines
// where the printed page does; the painter scales it to the device.
constexpr double kLayoutDpi = 1200.0;

// A one-pixel image that is never painted on; it only reports the layout resolution to Qt. It is
// static because the layout keeps the pointer. 1200 dpi comes to 47244 dots per metre.
const QPaintDevice *layout_device()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        const int dpm = int(kLayoutDpi / 0.0254 + 0.5);
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
        return image;
    }();
    return &device;
}

void draw_rich_text(QPainter &painter, const ReportControl &c, const QRectF &device_rect, double dpmm_x, double dpmm_y,
                    const QMap<QString, QString> &parameters)
{
    QTextDocument doc;
    // Qt's default document margin would shift the text away from the corner of its box.
    doc.setDocumentMargin(0);
    doc.documentLayout()->setPaintDevice(const_cast<QPaintDevice *>(layout_device()));
    doc.setDefaultFont(control_font(c));
    doc.setHtml(c.text);
    // Marks are filled in the parsed document, not in the HTML source, where a value containing
    // "<" would be read as markup. This must come before layout, since the values change the line
    // breaks.
    fill_placeholders(doc, parameters);
    // Lengths are stored in 96-dpi pixels. The layout scales paragraph
    // spacing and tabs to its device itself, but not indents.
    const double k = kLayoutDpi / 96.0;
    // The factor is 1200 / 96 = 12.5, so a 40 pixel margin becomes 500 layout units. Only block
    // formats change, not the blocks themselves, so stepping to the next block stays valid.
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat f = block.blockFormat();
        f.setLeftMargin(f.leftMargin() * k);
        f.setRightMargin(f.rightMargin() * k);
        f.setTextIndent(f.textIndent() * k);
        QTextCursor(block).setBlockFormat(f);
    }
    QTextOption option = doc.defaultTextOption();
    option.setTabStopDistance(48.0); // every half inch, as word processors do
    doc.setDefaultTextOption(option);
    const double to_layout = kLayoutDpi / 25.4;
    // Line breaks follow from the width in layout units alone: 100 mm is about 4724 units on any
    // device.
    doc.setTextWidth(c.rect_mm.width() * to_layout);
    painter.save();
    painter.setClipRect(device_rect);
    painter.translate(device_rect.topLeft());
    // Brings layout units back to device units. At 600 dpi the factor is 0.5, half of the 1200 dpi
    // grid.
    painter.scale(dpmm_x / to_layout, dpmm_y / to_layout);
    QAbstractTextDocumentLayout::PaintContext context;
    // The control's colour applies to runs without a colour of their own.
    context.palette.setColor(QPalette::Text, c.color);
    context.clip = QRectF(0, 0, c.rect_mm.width() * to_layout, c.rect_mm.height() * to_layout);
    doc.documentLayout()->draw(&painter, context);
    painter.restore();
}

} // namespace

// Replaces each [#name#] in a single pass, so marks inside an inserted value are not expanded
// again. An unknown name keeps its mark, while a known name with an empty value removes it. With a
// = "X", "Dear [#a#], [#b#]" becomes "Dear X, [#b#]".
QString expand_placeholders(const QString &text, const QMap<QString, QString> &values)
{
    static const QRegularExpression mark(QStringLiteral("\\[#([^\\[\\]#]+)#\\]"));
    QString out;
    qsizetype last = 0;
    auto it = mark.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        out += values.contains(name) ? values.value(name) : m.captured(0);
        last = m.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

Outcome Report::load(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return Outcome::failure(f.errorString());
    }
    return from_json(f.readAll());
}

Outcome Report::save(const QString &path) const
{
    // QSaveFile does not create folders, so the target folder is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    // The data goes to a temporary file that replaces the target only in commit(), so a failed
    // save leaves an existing file intact.
    if (!f.open(QIODevice::WriteOnly) || f.write(to_json()) < 0 || !f.commit()) {
        return Outcome::failure(f.errorString());
    }
    return Outcome::success();
}

Outcome Report::from_json(const QByteArray &json)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (doc.isNull() || !doc.isObject()) {
        return Outcome::failure(pe.errorString());
    }
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("format")).toString() != QLatin1String("manudesk-report")) {
        return Outcome::failure(QStringLiteral("not a report template"));
    }
    // Everything is read into a fresh Report and assigned at the very end. A failure therefore
    // leaves this report unchanged, and a success replaces all of it, parameters included.
    Report r;
    const QJsonObject paper = root.value(QStringLiteral("paper")).toObject();
    // A form without a paper size is taken as A4.
    r.paper_mm = QSizeF(paper.value(QStringLiteral("width_mm")).toDouble(210.0),
                        paper.value(QStringLiteral("height_mm")).toDouble(297.0));
    const QJsonObject bg = root.value(QStringLiteral("background")).toObject();
    r.background_file = bg.value(QStringLiteral("file")).toString();
    r.print_background = bg.value(QStringLiteral("print")).toBool(false);
    const QJsonObject params = root.value(QStringLiteral("parameters")).toObject();
    for (auto it = params.begin(); it != params.end(); ++it)
        r.parameters.insert(it.key(), it.value().toString());
    for (const QJsonValue &v : root.value(QStringLiteral("controls")).toArray()) {
        const QJsonObject o = v.toObject();
        ReportControl c;
        c.name = o.value(QStringLiteral("name")).toString();
        c.kind = kind_from(o.value(QStringLiteral("kind")).toString());
        c.rect_mm =
            QRectF(o.value(QStringLiteral("left_mm")).toDouble(), o.value(QStringLiteral("top_mm")).toDouble(),
                   o.value(QStringLiteral("width_mm")).toDouble(), o.value(QStringLiteral("height_mm")).toDouble());
        c.text = o.value(QStringLiteral("text")).toString();
        c.picture_file = o.value(QStringLiteral("file")).toString();
        const QJsonObject font = o.value(QStringLiteral("font")).toObject();
        c.font_family = font.value(QStringLiteral("family")).toString();
        c.font_size_pt = font.value(QStringLiteral("size_pt")).toDouble(10.0);
        c.letter_spacing_pt = font.value(QStringLiteral("spacing_pt")).toDouble(0.0);
        c.bold = font.value(QStringLiteral("bold")).toBool(false);
        const QColor color(o.value(QStringLiteral("color")).toString(QStringLiteral("#000000")));
        c.color = color.isValid() ? color : QColor(Qt::black);
        c.visible = o.value(QStringLiteral("visible")).toBool(true);
        c.align = align_from(o.value(QStringLiteral("align")).toString(), o.value(QStringLiteral("valign")).toString());
        c.wrap = o.value(QStringLiteral("wrap")).toBool(false);
        c.line_width_mm = o.value(QStringLiteral("line_width_mm")).toDouble(0.3);
        // control() returns the first match, so a second control of the same name could never be
        // reached. Unnamed controls may repeat.
        if (!c.name.isEmpty() && r.control(c.name)) {
            return Outcome::failure(QStringLiteral("control %1 appears twice").arg(c.name));
        }
        r.controls.append(c);
    }
    *this = r;
    return Outcome::success();
}

// Writes the keys that from_json() reads; a key renamed in one must be renamed in the other, or
// the value silently falls back to its default.
QByteArray Report::to_json() const
{
    QJsonObject root;
    root.insert(QStringLiteral("format"), QStringLiteral("manudesk-report"));
    root.insert(QStringLiteral("version"), 1);
    root.insert(QStringLiteral("paper"), QJsonObject{{QStringLiteral("width_mm"), paper_mm.width()},
                                                     {QStringLiteral("height_mm"), paper_mm.height()}});
    root.insert(QStringLiteral("background"),
                QJsonObject{{QStringLiteral("file"), background_file}, {QStringLiteral("print"), print_background}});
    QJsonObject params;
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        params.insert(it.key(), it.value());
    root.insert(QStringLiteral("parameters"), params);
    QJsonArray list;
    for (const ReportControl &c : controls) {
        QJsonObject o;
        o.insert(QStringLiteral("name"), c.name);
        o.insert(QStringLiteral("kind"), kind_name(c.kind));
        o.insert(QStringLiteral("left_mm"), c.rect_mm.left());
        o.insert(QStringLiteral("top_mm"), c.rect_mm.top());
        o.insert(QStringLiteral("width_mm"), c.rect_mm.width());
        o.insert(QStringLiteral("height_mm"), c.rect_mm.height());
        o.insert(QStringLiteral("text"), c.text);
        o.insert(QStringLiteral("file"), c.picture_file);
        o.insert(QStringLiteral("font"), QJsonObject{{QStringLiteral("family"), c.font_family},
                                                     {QStringLiteral("size_pt"), c.font_size_pt},
                                                     {QStringLiteral("spacing_pt"), c.letter_spacing_pt},
                                                     {QStringLiteral("bold"), c.bold}});
        // HexArgb keeps the transparency, which the plain #RRGGBB form would drop.
        o.insert(QStringLiteral("color"), c.color.name(QColor::HexArgb));
        o.insert(QStringLiteral("visible"), c.visible);
        o.insert(QStringLiteral("align"), halign_name(c.align));
        o.insert(QStringLiteral("valign"), valign_name(c.align));
        o.insert(QStringLiteral("wrap"), c.wrap);
        o.insert(QStringLiteral("line_width_mm"), c.line_width_mm);
        list.append(o);
    }
    root.insert(QStringLiteral("controls"), list);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Returns a pointer into the controls list, or null when the name is unknown. Appending or
// removing controls may invalidate it, so use it at once and do not store it.
ReportControl *Report::control(const QString &name)
{
    for (ReportControl &c : controls)
        if (c.name == name)
            return &c;
    return nullptr;
}

const ReportControl *Report::control(const QString &name) const
{
    for (const ReportControl &c : controls)
        if (c.name == name)
            return &c;
    return nullptr;
}

// Body of the setters below: false for an unknown control, otherwise the change and true. It
// relies on a parameter called name and leaves out the last semicolon, which the caller supplies.
#define WITH_CONTROL(stmt)            \
    ReportControl *c = control(name); \
    if (!c)                           \
        return false;                 \
    stmt;                             \
    return true

bool Report::set_text(const QString &name, const QString &text)
{
    WITH_CONTROL(c->text = text);
}
bool Report::set_rect(const QString &name, const QRectF &r)
{
    WITH_CONTROL(c->rect_mm = r);
}
bool Report::set_left(const QString &name, double mm)
{
    // moveLeft() and moveTop() shift the box and keep its size; setLeft() would drag one edge and
    // change the width.
    WITH_CONTROL(c->rect_mm.moveLeft(mm));
}
bool Report::set_top(const QString &name, double mm)
{
    WITH_CONTROL(c->rect_mm.moveTop(mm));
}
bool Report::set_width(const QString &name, double mm)
{
    WITH_CONTROL(c->rect_mm.setWidth(mm));
}
bool Report::set_height(const QString &name, double mm)
{
    WITH_CONTROL(c->rect_mm.setHeight(mm));
}
bool Report::set_font(const QString &name, const QString &family, double size_pt)
{
    // The extra parentheses make both assignments one macro argument; without them the comma would
    // split it in two.
    WITH_CONTROL((c->font_family = family, c->font_size_pt = size_pt));
}
bool Report::set_font_size(const QString &name, double size_pt)
{
    WITH_CONTROL(c->font_size_pt = size_pt);
}
bool Report::set_letter_spacing(const QString &name, double pt)
{
    WITH_CONTROL(c->letter_spacing_pt = pt);
}
bool Report::set_color(const QString &name, const QColor &color)
{
    WITH_CONTROL(c->color = color);
}
bool Report::set_visible(const QString &name, bool visible)
{
    WITH_CONTROL(c->visible = visible);
}
bool Report::set_picture(const QString &name, const QString &file)
{
    WITH_CONTROL(c->picture_file = file);
}

// Turns the control into rich text and stores the file's content as HTML, with its marks still
// unfilled; they are filled on drawing, so parameters may be set later. A missing control gives a
// failure with an empty message.
Outcome Report::set_rich_text_file(const QString &name, const QString &path)
{
    ReportControl *c = control(name);
    if (!c)
        return Outcome::failure({});
    c->kind = ReportControlKind::RichText;
    // Cleared before reading, so a file that cannot be read leaves an empty box instead of the
    // form's sample or earlier text.
    c->text.clear();
    QTextDocument doc;
    // Runs without a font of their own keep the control's font.
    doc.setDefaultFont(control_font(*c));
    if (Outcome read = read_body_document(path, doc); !read)
        return read;
    c->text = doc.toHtml();
    return Outcome::success();
}

#undef WITH_CONTROL

// The text as a reader sees it, with marks filled. Rich text comes back without its formatting;
// render() uses this only for plain text controls.
QString Report::expanded_text(const ReportControl &c) const
{
    if (c.kind != ReportControlKind::RichText)
        return expand_placeholders(c.text, parameters);
    QTextDocument doc;
    doc.setHtml(c.text);
    fill_placeholders(doc, parameters);
    return doc.toPlainText();
}

// Draws one page, scaling millimetres by the device's own resolution, so the same report fits any
// printer or image. Controls are drawn in list order, so later ones cover earlier ones. The
// painter's state is restored at the end.
void Report::render(QPainter &painter, bool printing) const
{
    QPaintDevice *device = painter.device();
    const double dpmm_x = (device ? device->logicalDpiX() : 96) / 25.4;
    const double dpmm_y = (device ? device->logicalDpiY() : 96) / 25.4;
    auto to_device = [&](const QRectF &mm) {
        return QRectF(mm.left() * dpmm_x, mm.top() * dpmm_y, mm.width() * dpmm_x, mm.height() * dpmm_y);
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF page = to_device(QRectF(QPointF(0, 0), paper_mm));
    // On screen the background is always drawn; on paper only when the report asks for it, as
    // preprinted sheets already carry it.
    if (!printing || print_background) {
        const QImage bg = read_picture(background_file);
        if (!bg.isNull())
            painter.drawImage(page, bg);
    }
    for (const ReportControl &c : controls) {
        // Only negative sizes are skipped here, because an upright or level line has a width or
        // height of zero. The other kinds test for an empty box themselves.
        if (!c.visible || c.rect_mm.width() < 0 || c.rect_mm.height() < 0)
            continue;
        const QRectF r = to_device(c.rect_mm);
        switch (c.kind) {
        case ReportControlKind::Line: {
            QPen pen(c.color);
            // At least one device unit wide, so thin lines stay visible at low resolution: 0.1 mm
            // at 96 dpi would be only 0.38.
            pen.setWidthF(std::max(1.0, c.line_width_mm * dpmm_x));
            painter.setPen(pen);
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        }
        case ReportControlKind::Picture: {
            const QImage image = read_picture(c.picture_file);
            if (image.isNull() || r.isEmpty())
                break;
            QSizeF size = image.size();
            // The picture keeps its proportions, centred across the box and aligned with its top.
            // A 400 x 200 picture in a 50 x 50 box is drawn 50 x 25 with the space left below.
            size.scale(r.size(), Qt::KeepAspectRatio);
            QRectF target(QPointF(0, 0), size);
            target.moveCenter(r.center());
            target.moveTop(r.top());
            painter.drawImage(target, image);
            break;
        }
        case ReportControlKind::RichText:
            if (!c.text.isEmpty() && !r.isEmpty())
                draw_rich_text(painter, c, r, dpmm_x, dpmm_y, parameters);
            break;
        case ReportControlKind::Text: {
            const QString text = expanded_text(c);
            // A size of zero must stop here, because control_font() would otherwise fall back to
            // the default size and draw the text after all.
            if (text.isEmpty() || c.font_size_pt <= 0 || r.isEmpty())
                break;
            QFont font = control_font(c);
            apply_letter_spacing(font, c.letter_spacing_pt, device);
            painter.setFont(font);
            painter.setPen(c.color);
            int flags = int(c.align);
            if (c.wrap)
                flags |= Qt::TextWordWrap;
            // The clip must not outlast this control, hence the inner save and restore. Text that
            // is too long is cut at the box.
            painter.save();
            painter.setClipRect(r);
            painter.drawText(r, flags, text);
            painter.restore();
            break;
        }
        }
    }
    painter.restore();
}

QImage Report::render_image(double dpi, bool printing) const
{
    const double dpmm = dpi / 25.4;
    // Rounds to whole pixels, at least one: A4 at 96 dpi gives 794 x 1123.
    const QSize size(std::max(1, int(paper_mm.width() * dpmm + 0.5)), std::max(1, int(paper_mm.height() * dpmm + 0.5)));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // render() takes its scale from the image's resolution, so this must be set before painting,
    // or the page would not fill the image.
    image.setDotsPerMeterX(int(dpmm * 1000.0 + 0.5));
    image.setDotsPerMeterY(int(dpmm * 1000.0 + 0.5));
    image.fill(Qt::white);
    QPainter p(&image);
    render(p, printing);
    p.end();
    return image;
}

// Created on first use, which must come after the QApplication exists. Paper, output file and
// dialog choices all live in this one object, so whoever changes them changes them for the next
// job too.
QPrinter &session_printer()
{
    static std::unique_ptr<QPrinter> printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer;
}

void apply_report_paper(QPrinter &printer, const Report &report)
{
    const QSizeF mm = report.paper_mm;
    if (mm.width() <= 0 || mm.height() <= 0)
        return;
    const bool landscape = mm.width() > mm.height();
    // QPageLayout expects an upright page size and turns it itself. A 230 x 120 envelope is
    // therefore passed as 120 x 230 with Landscape.
    const QSizeF portrait = landscape ? mm.transposed() : mm;
    // ExactMatch keeps Qt from replacing the form's size with a standard size close to it.
    const QPageSize size(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    // Full page and zero margins put the origin at the corner of the paper, from which the
    // controls are measured.
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

// A function stored here replaces the print dialog, also in test mode. Its result counts as the
// user's answer.
std::function<bool(QPrinter &)> &print_dialog_hook()
{
    static std::function<bool(QPrinter &)> hook;
    return hook;
}

QList<PrintedReport> &printed_reports()
{
    static QList<PrintedReport> list;
    return list;
}

bool choose_printer(QWidget *parent, const Report &report)
{
    QPrinter &printer = session_printer();
    // Set before the dialog opens, so that it starts from the form's paper.
    apply_report_paper(printer, report);
    if (print_dialog_hook())
        return print_dialog_hook()(printer);
    if (Dialogs::test_mode())
        return true;
    // On the heap: the parent may go away while the dialog waits.
    bool accepted = false;
    exec_guarded<QPrintDialog>(new QPrintDialog(&printer, parent), parent,
                               [&](QPrintDialog &d) { accepted = d.result() == QDialog::Accepted; });
    return accepted;
}

// Prints one report without asking. A given output_file applies to this job only; an empty one
// leaves the printer's target as it is. In test mode without a file nothing is painted and the
// result is true.
bool print_on_session_printer(const Report &report, const QString &output_file)
{
    QPrinter &printer = session_printer();
    // print_report() derives numbered names from the printer's file name, so the name has to be
    // put back. Otherwise "a-1.pdf" would be followed by "a-1-2.pdf".
    const QString chosen_file = printer.outputFileName();
    if (!output_file.isEmpty())
        printer.setOutputFileName(output_file);
    // The dialog puts the driver's default paper back; the form's paper wins.
    apply_report_paper(printer, report);
    bool ok = true;
    // Tests never reach a real printer, only files.
    if (!Dialogs::test_mode() || !printer.outputFileName().isEmpty()) {
        QPainter painter;
        ok = painter.begin(&printer);
        if (ok) {
            report.render(painter, true);
            // end() finishes the job, so its result counts too, and it has to run before the file
            // name is put back.
            ok = painter.end();
        }
    }
    if (!output_file.isEmpty())
        printer.setOutputFileName(chosen_file);
    return ok;
}

bool print_report(QWidget *parent, const Report &report, bool with_dialog, int file_number)
{
    // Recorded before the dialog, so a cancelled print appears in the list as well.
    if (Dialogs::test_mode())
        printed_reports().append({report, with_dialog});
    if (with_dialog && !choose_printer(parent, report))
        return false;
    // Read after the dialog, where the user may have chosen a file. Numbers apply only when
    // printing to a file; for a real printer the empty name changes nothing.
    const QString file = session_printer().outputFileName();
    return print_on_session_printer(report, file_number > 0 && !file.isEmpty() ? numbered_file_name(file, file_number)
                                                                               : QString());
}

bool open_document_or_say(QWidget *parent, const QString &path)
{
    // The file test comes first, so a folder or a missing path goes straight to the warning.
    if (QFileInfo(path).isFile() && Dialogs::open_with_system(path))
        return true;
    Dialogs::warning(parent, QStringLiteral("无法打开文件：") + QDir::toNativeSeparators(path));
    return false;
}

void preview_report(QWidget *parent, const Report &report)
{
    if (Dialogs::test_mode())
        return;
    QPrinter &printer = session_printer();
    apply_report_paper(printer, report);
    // On the heap: the parent may go away while the preview waits.
    auto *dialog = new QPrintPreviewDialog(&printer, parent);
    // The signal can fire many times, for instance when the preview is laid out again, so the
    // lambda keeps its own copy of the report. The caller's report may be gone by then.
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog, [report](QPrinter *p) {
        // Also when the preview prints through its own printer dialog.
        apply_report_paper(*p, report);
        QPainter painter(p);
        // Drawn as for printing, so the background shows only if it will be printed, unlike in
        // ReportView.
        report.render(painter, true);
    });
    exec_guarded(dialog, parent);
}

ReportView::ReportView(QWidget *parent) : QScrollArea(parent)
{
    page_ = new QLabel(this);
    page_->setAlignment(Qt::AlignCenter);
    // The scroll area takes ownership of the label but does not resize it; redraw() and
    // clear_report() set its size.
    setWidget(page_);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundRole(QPalette::Dark);
    setToolTip(QStringLiteral("双击打开打印预览"));
}

void ReportView::set_report(const Report &report)
{
    report_ = report;
    has_report_ = true;
    redraw();
}

void ReportView::clear_report()
{
    // With the flag down, later resizes and double clicks find nothing to draw or preview.
    has_report_ = false;
    report_ = Report();
    page_->clear();
    page_->resize(0, 0);
}

void ReportView::redraw()
{
    if (!has_report_ || report_.paper_mm.width() <= 0)
        return;
    // Fits the page to the visible width with 16 pixels to spare. An 810 pixel viewport leaves
    // 794, which for A4 comes to about 96 dpi.
    const int width = std::max(100, viewport()->width() - 16);
    const double dpi = width / (report_.paper_mm.width() / 25.4);
    // The 300 dpi cap bounds the image for narrow paper: a 25.4 mm form in 600 pixels would need
    // 600 dpi and is drawn 300 pixels wide instead.
    const QImage image = report_.render_image(std::min(dpi, 300.0), false);
    page_->setPixmap(QPixmap::fromImage(image));
    page_->resize(image.size());
}

void ReportView::resizeEvent(QResizeEvent *event)
{
    // The base class runs first; the page is then drawn again, because its scale depends on the
    // viewport's width.
    QScrollArea::resizeEvent(event);
    redraw();
}

void ReportView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The preview runs its own event loop, in which this view may be destroyed. The base class is
    // called only if the view still exists.
    QPointer<ReportView> self(this);
    if (has_report_)
        preview_report(this, report_);
    if (self)
        QScrollArea::mouseDoubleClickEvent(event);
}

} // namespace manudesk
