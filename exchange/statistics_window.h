#pragma once
// The profit statistics (non-modal) and the daily intake statistics
// (modal): a grid with a totals row and bar, pie and curve charts.

#include "exchange/statistics.h"

#include <QColor>
#include <QDialog>

#include <functional>

class QAbstractButton;
class QChartView;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLineEdit;
class QPrinter;
class QStandardItemModel;
class QTableView;

namespace manudesk {

// The chart colours: fixed, each well apart from the others and from the
// white background, the same at every opening.
const QList<QColor> &chart_palette();
// Colour of the bar or curve series at index (0 the count, 1 the amount).
QColor chart_series_colour(int index);
// Colours of count pie slices in order; neighbours differ, the last slice
// included (it touches the first).
QList<QColor> pie_slice_colours(int count);

class StatisticsWindow : public QDialog {
    Q_OBJECT
public:
    explicit StatisticsWindow(StatisticsKind kind, QWidget *parent = nullptr);

    // Runs the current mode with the keyword of the last keyword button.
    void run();
    const StatisticsResult &result() const { return result_; }
    // Renders a chart (1 bar, 2 pie, 3 curve) onto a printer: as it shows,
    // scaled to fit the page.
    bool print_chart(int chart, QPrinter *printer);
    // Asks for the printer (the session's, so its settings persist), then prints.
    void print_current_chart();
    // Answers the printer dialog in tests: true prints on the printer as set.
    static std::function<bool(QPrinter &)> &printer_dialog_hook();
    // The chart last right-clicked (1 bar, 2 pie, 3 curve).
    int chart_to_print() const { return chart_to_print_; }

    // The printer kept for the session, so paper settings persist.
    static QPrinter &session_printer();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void set_mode(StatisticsMode mode, bool take_keyword);
    void fill_grid();
    void draw_bar_chart();
    void draw_pie_chart();
    void draw_curve_chart();
    QChartView *chart_view(int chart) const;
    void arrange_charts();

    StatisticsKind kind_;
    const StatisticsTexts &texts_;
    StatisticsMode mode_ = StatisticsMode::None;
    QString keyword_;
    StatisticsResult result_;
    int chart_to_print_ = 1;
    int pie_capacity_ = 0; // the slices the pie was last drawn for

    QComboBox *dimension_ = nullptr;
    QDateEdit *start_ = nullptr;
    QDateEdit *end_ = nullptr;
    QComboBox *field_ = nullptr;
    QLineEdit *keyword_box_ = nullptr;
    QTableView *grid_ = nullptr;
    QStandardItemModel *model_ = nullptr;
    QChartView *bar_ = nullptr;
    QChartView *pie_ = nullptr;
    QChartView *curve_ = nullptr;
    QList<QAbstractButton *> chart_choices_;
    QGridLayout *charts_ = nullptr;
};

} // namespace manudesk
