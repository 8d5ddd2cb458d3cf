#pragma once
// Our report layer: a small JSON template of named controls laid out in
// millimetres, drawn onto any QPainter (the session printer, a preview, an
// image in tests). Texts may carry parameters written as [#name#].

#include "desk/dialogs.h"
#include "engine/outcome.h"
#include "printing/report_files.h"
#include <QColor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QRectF>
#include <QScrollArea>
#include <QSizeF>
#include <QString>

#include <functional>

class QPainter;
class QPrinter;
class QLabel;

namespace manudesk {

// A rich-text control holds its document as HTML (read from an RTF or text
// body file); its [#name#] marks are filled when it is drawn.
enum class ReportControlKind { Text, Picture, Line, RichText };

struct ReportControl {
    QString name;
    ReportControlKind kind = ReportControlKind::Text;
    QRectF rect_mm; // left, top, width, height on the paper
    QString text;   // may hold [#parameter#] marks
    QString picture_file;
    QString font_family; // empty: the application font
    double font_size_pt = 10.0;
    double letter_spacing_pt = 0.0; // extra room after every character, in points on the paper
    bool bold = false;
    QColor color = Qt::black;
    bool visible = true;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wrap = false;
    double line_width_mm = 0.3;
};

class Report {
public:
    QSizeF paper_mm{210.0, 297.0}; // the page as it is drawn (width, height)
    QString background_file;
    bool print_background = false; // else the background shows in previews only
    QList<ReportControl> controls;
    QMap<QString, QString> parameters;

    // Template files (JSON). Loading replaces the whole report.
    Outcome load(const QString &path);
    Outcome save(const QString &path) const;
    Outcome from_json(const QByteArray &json);
    QByteArray to_json() const;

    ReportControl *control(const QString &name);
    const ReportControl *control(const QString &name) const;

    // Setters of named controls; false when the template has no such control.
    bool set_text(const QString &name, const QString &text);
    bool set_rect(const QString &name, const QRectF &rect_mm);
    bool set_left(const QString &name, double mm);
    bool set_top(const QString &name, double mm);
    bool set_width(const QString &name, double mm);
    bool set_height(const QString &name, double mm);
    bool set_font(const QString &name, const QString &family, double size_pt);
    bool set_font_size(const QString &name, double size_pt);
    bool set_letter_spacing(const QString &name, double spacing_pt);
    bool set_color(const QString &name, const QColor &color);
    bool set_visible(const QString &name, bool visible);
    bool set_picture(const QString &name, const QString &file);
    // Reads a body file (RTF, or plain text) into a rich-text control. An
    // unreadable file leaves the control empty and returns false.
    Outcome set_rich_text_file(const QString &name, const QString &path);
    void set_parameter(const QString &name, const QString &value) { parameters.insert(name, value); }

    // The control's text with its parameters filled in (rich text as plain).
    QString expanded_text(const ReportControl &c) const;

    // Draws the page on the painter's device; `printing` leaves the
    // background out unless it is meant to print.
    void render(QPainter &painter, bool printing) const;
    // The page as an image at the given resolution (previews and tests).
    QImage render_image(double dpi = 96.0, bool printing = false) const;
};

// "[#name#]" marks replaced by the values; unknown marks stay as they are.
QString expand_placeholders(const QString &text, const QMap<QString, QString> &values);

// Runs a modal dialog made on the heap, lets `read` take its results, and
// deletes it. False when the dialog or `owner` went away while it waited
// (the owner's window was closed and deleted meanwhile).
template <typename D>
bool exec_guarded(D *dialog, QObject *owner, const std::function<void(D &)> &read = {})
{
    QPointer<QObject> o(owner);
    const int result = exec_owned(dialog, [&read](D &d) {
        if (read)
            read(d);
    });
    return result != -1 && (o || !owner);
}

// One printer for the whole session, so the chosen printer persists.
QPrinter &session_printer();
// Puts the report's paper and orientation on the printer (no margins).
void apply_report_paper(QPrinter &printer, const Report &report);
// The printer dialog on the session printer, for this report's paper.
// False when the user cancelled.
bool choose_printer(QWidget *parent, const Report &report);
// Prints one page on the session printer as it is set up, with the report's
// paper; a non-empty `output_file` replaces the printer's file for this page.
bool print_on_session_printer(const Report &report, const QString &output_file = {});
// Prints one page; `with_dialog` asks for the printer first. Page n > 0 of
// a batch that prints to a file goes to a file of its own (name-n.pdf).
// False when the user cancelled or printing failed.
bool print_report(QWidget *parent, const Report &report, bool with_dialog, int file_number = 0);
// Opens a file with the program the system associates with it; says so
// when the file is missing or nothing opens it.
bool open_document_or_say(QWidget *parent, const QString &path);
// The print preview window on the session printer.
void preview_report(QWidget *parent, const Report &report);

// Test hooks. In Dialogs test mode every print is recorded here, and a page
// reaches the session printer only when it prints to a file.
struct PrintedReport {
    Report report;
    bool with_dialog = false;
};
QList<PrintedReport> &printed_reports();
// When set, stands in for the printer dialog: it gets the printer as the
// dialog would and returns whether it was accepted.
std::function<bool(QPrinter &)> &print_dialog_hook();

// The preview pane placed on the print windows: shows the last built report
// scaled to its width; a double click opens the print preview window.
class ReportView : public QScrollArea {
    Q_OBJECT
public:
    explicit ReportView(QWidget *parent = nullptr);
    void set_report(const Report &report);
    void clear_report();
    bool has_report() const { return has_report_; }
    const Report &report() const { return report_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void redraw();
    QLabel *page_ = nullptr;
    Report report_;
    bool has_report_ = false;
};

} // namespace manudesk
