#include "exchange/statistics_window.h"

#include "desk/dialogs.h"
#include "desk/form_widgets.h"
#include "engine/db.h"
#include "engine/money.h"
#include "engine/rights.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPieLegendMarker>
#include <QPieSeries>
#include <QPieSlice>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>

namespace manudesk {

namespace {
const QString kPrintMenu = QStringLiteral("打印菜单");
const QString kPrintChart = QStringLiteral("打印当前图表");
const QString kPrintFailed = QStringLiteral("图表打印失败！");
const QString kTotals = QStringLiteral("合计");
const int kMaxBars = 60;

QChartView *make_chart(const QString &name)
{
    auto *v = new QChartView(new QChart);
    v->setObjectName(name);
    v->setRenderHint(QPainter::Antialiasing);
    // Tiled two by two, three charts still fit an 800-pixel-high screen and
    // each stays readable.
    v->setMinimumSize(220, 200);
    return v;
}

void clear_chart(QChart *chart)
{
    chart->removeAllSeries();
    for (QAbstractAxis *a : chart->axes()) {
        chart->removeAxis(a);
        delete a;
    }
}

// The groups along the bottom and the amounts (in 元) at the left, sized to
// the rows.
std::pair<QBarCategoryAxis *, QValueAxis *> add_axes(QChart *chart, const QStringList &labels,
                                                     const QList<StatisticsRow> &rows, const QString &x_title = {})
{
    auto *x = new QBarCategoryAxis;
    x->append(labels);
    if (!x_title.isEmpty())
        x->setTitleText(x_title);
    auto *y = new QValueAxis;
    const AxisRange range = statistics_axis_range(rows);
    // Round ticks: both ends and every label a multiple of one round step.
    y->setRange(range.min, range.max);
    y->setTickCount(range.ticks);
    y->setTitleText(QStringLiteral("元"));
    y->setLabelFormat(statistics_axis_label_format(range));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    return {x, y};
}

// A chart's title with what was drawn on a line of its own: beside the
// title a side-by-side chart cuts it short.
QString titled(const QString &title, const QString &note)
{
    if (note.isEmpty())
        return title;
    // A long note breaks after what was left out, before its figures.
    QString html = note.toHtmlEscaped();
    html.replace(QStringLiteral("未画出："), QStringLiteral("未画出：<br>"));
    return title + QStringLiteral("<br>") + html;
}

// Group labels upright while each fits its share of the plot: Qt cuts a
// wider one ("2018" to "20..."). Else on end where the chart is tall enough
// for them, else upright in a smaller type. Before the chart is laid out the
// plot is judged from the view's width, less the amounts' axis.
void fit_group_labels(QChartView *v)
{
    const QRectF plot = v->chart()->plotArea();
    const qreal width = plot.width() > 0 ? plot.width() : v->viewport()->width() - 160;
    for (QAbstractAxis *a : v->chart()->axes(Qt::Horizontal)) {
        auto *x = qobject_cast<QBarCategoryAxis *>(a);
        if (!x || x->count() == 0)
            continue;
        if (!x->property("base_font").isValid())
            x->setProperty("base_font", x->labelsFont());
        const QFont base = x->property("base_font").value<QFont>();
        const qreal share = width / x->count();
        auto widest = [x](const QFont &font) {
            const QFontMetricsF metrics(font);
            qreal w = 0;
            for (const QString &label : x->categories())
                w = std::max(w, metrics.horizontalAdvance(label));
            return w + 10;
        };
        QFont font = base;
        int angle = 0;
        if (x->count() > 12 || widest(base) > share) {
            angle = -90;
            if (v->viewport()->height() < 320 && x->count() <= 12) {
                QFont small = base;
                for (qreal pt = base.pointSizeF() - 0.5; pt >= 6; pt -= 0.5) {
                    small.setPointSizeF(pt);
                    if (widest(small) <= share) {
                        font = small;
                        angle = 0;
                        break;
                    }
                }
            }
        }
        if (x->labelsAngle() != angle)
            x->setLabelsAngle(angle);
        if (x->labelsFont() != font)
            x->setLabelsFont(font);
    }
}

const char *const kCaption = "caption";

// How many slices the pie's legend holds in the view's height, one line
// each under the title: past that the smallest groups are left out (the
// title says what they hold) rather than listed out of sight.
int pie_capacity(const QChartView *v)
{
    const qreal line = QFontMetricsF(v->chart()->legend()->font()).height() + 7;
    return std::clamp(int((v->viewport()->height() - 110) / line), 4, 30);
}

// The legend gives each slice's whole caption where the chart has room for
// it beside the pie, else its group alone: a caption cut to
// "201801:文章共..." reads as nothing.
void fit_pie_legend(QChartView *v)
{
    QChart *chart = v->chart();
    if (chart->series().isEmpty())
        return;
    auto *pie = qobject_cast<QPieSeries *>(chart->series().constFirst());
    if (!pie)
        return;
    const QFontMetricsF metrics(chart->legend()->font());
    qreal widest = 0;
    for (const QPieSlice *s : pie->slices())
        widest = std::max(widest, metrics.horizontalAdvance(s->property(kCaption).toString()));
    const bool whole = widest + 60 <= v->viewport()->width() / 2;
    for (QLegendMarker *m : chart->legend()->markers(pie))
        if (auto *pm = qobject_cast<QPieLegendMarker *>(m))
            pm->setLabel(whole ? pm->slice()->property(kCaption).toString() : pm->slice()->label());
}

} // namespace

QPrinter &StatisticsWindow::session_printer()
{
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

StatisticsWindow::StatisticsWindow(StatisticsKind kind, QWidget *parent)
    : QDialog(parent)
    , kind_(kind)
    , texts_(statistics_texts(kind))
{
    setWindowTitle(texts_.window_title);
    setObjectName(texts_.window_title);
    const bool profit = kind == StatisticsKind::Profit;

    // Conditions.
    dimension_ = new QComboBox;
    dimension_->setObjectName(QStringLiteral("组合框_统计角度"));
    for (const StatisticsDimension &d : statistics_dimensions())
        dimension_->addItem(d.item);
    dimension_->setCurrentIndex(profit ? 0 : 1);
    start_ = new_date_picker(QStringLiteral("日期框_起始时间"), nullptr);
    end_ = new_date_picker(QStringLiteral("日期框_结束时间"), nullptr);
    const QDate today = QDate::currentDate();
    start_->setDate(profit ? today.addYears(-1) : today);
    end_->setDate(today);
    field_ = new QComboBox;
    field_->setObjectName(QStringLiteral("组合框_查询字段"));
    field_->addItems(unmasked_columns(statistics_query_fields()));
    field_->setCurrentIndex(std::max(0, int(field_->findText(QStringLiteral("作者姓名")))));
    keyword_box_ = new QLineEdit;
    keyword_box_->setObjectName(QStringLiteral("编辑框_关键词"));
    auto *by_keyword = make_button(QStringLiteral("按钮_查询"), QStringLiteral("关键词查询"), nullptr, false);
    auto *by_period = make_button(QStringLiteral("按钮_时段查询"), QStringLiteral("时段查询"), nullptr, false);
    auto *by_both = make_button(QStringLiteral("按钮_时段与关键词组合查询"), QStringLiteral("时段与关键词组合查询"),
                                nullptr, false);
    auto *clear = make_button(QStringLiteral("按钮_清除查询"), QStringLiteral("清除查询状态"), nullptr, false);

    auto *conditions = new QGroupBox;
    conditions->setObjectName(QStringLiteral("分组框1"));
    auto *cg = new QGridLayout(conditions);
    cg->addWidget(new QLabel(QStringLiteral("选择统计角度")), 0, 0);
    cg->addWidget(dimension_, 0, 1);
    auto *period = new QGroupBox(QStringLiteral("时间范围统计"));
    period->setObjectName(QStringLiteral("分组框6"));
    auto *pg = new QHBoxLayout(period);
    pg->addWidget(new QLabel(QStringLiteral("起始时间：")));
    pg->addWidget(start_);
    pg->addWidget(new QLabel(QStringLiteral("截止时间：")));
    pg->addWidget(end_);
    pg->addWidget(by_period);
    cg->addWidget(period, 0, 2, 2, 1);
    cg->addWidget(new QLabel(QStringLiteral("条件统计查询字段")), 1, 0);
    cg->addWidget(field_, 1, 1);
    auto *kw = new QHBoxLayout;
    kw->addWidget(new QLabel(QStringLiteral("关键词")));
    kw->addWidget(keyword_box_, 1);
    kw->addWidget(by_keyword);
    kw->addWidget(by_both);
    kw->addWidget(clear);
    cg->addLayout(kw, 2, 0, 1, 3);

    // Results: grid and charts.
    model_ = new QStandardItemModel(this);
    grid_ = new QTableView;
    grid_->setObjectName(QStringLiteral("高级表格1"));
    grid_->setModel(model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(false);
    auto *grid_box = new QGroupBox;
    grid_box->setObjectName(QStringLiteral("分组框3"));
    auto *gl = new QVBoxLayout(grid_box);
    gl->addWidget(grid_);
    grid_box->setMinimumWidth(300);

    bar_ = make_chart(QStringLiteral("柱状图控件1"));
    pie_ = make_chart(QStringLiteral("饼形图控件1"));
    curve_ = make_chart(QStringLiteral("曲线图控件1"));
    // Laid out anew (a resize, other groups): the labels judged again.
    for (QChartView *v : {bar_, curve_})
        connect(v->chart(), &QChart::plotAreaChanged, this, [v] { fit_group_labels(v); });
    pie_->hide();
    curve_->hide();
    for (QChartView *v : {bar_, pie_, curve_})
        v->viewport()->installEventFilter(this);

    auto *charts_box = new QGroupBox;
    charts_box->setObjectName(QStringLiteral("分组框4"));
    auto *chl = new QVBoxLayout(charts_box);
    auto *choice_box = new QGroupBox;
    choice_box->setObjectName(profit ? QStringLiteral("分组框4_选项") : QStringLiteral("分组框5"));
    auto *choice = new QHBoxLayout(choice_box);
    const QStringList names = profit
                                ? QStringList{QStringLiteral("选择框_柱状图"), QStringLiteral("选择框_饼状图"),
                                              QStringLiteral("选择框_显示曲线图")}
                                : QStringList{QStringLiteral("单选框_显示柱状图"), QStringLiteral("单选框_显示饼状图"),
                                              QStringLiteral("单选框_显示曲线图")};
    const QStringList captions = {QStringLiteral("显示柱状图"), QStringLiteral("显示饼状图"),
                                  QStringLiteral("显示曲线图")};
    for (int i = 0; i < 3; ++i) {
        QAbstractButton *b = profit ? static_cast<QAbstractButton *>(new QCheckBox(captions.at(i)))
                                    : static_cast<QAbstractButton *>(new QRadioButton(captions.at(i)));
        b->setObjectName(names.at(i));
        b->setChecked(i == 0);
        choice->addWidget(b);
        chart_choices_ << b;
        connect(b, &QAbstractButton::clicked, this, [this, i, profit](bool checked) {
            QChartView *v = chart_view(i + 1);
            if (profit) {
                v->setVisible(checked);
                arrange_charts();
                if (checked)
                    run();
                return;
            }
            for (int c = 1; c <= 3; ++c)
                chart_view(c)->setVisible(c == i + 1);
            arrange_charts();
            run();
        });
    }
    choice->addStretch();
    chl->addWidget(choice_box);
    charts_ = new QGridLayout;
    chl->addLayout(charts_, 1);
    arrange_charts();

    auto *results = new QGroupBox;
    results->setObjectName(QStringLiteral("分组框2"));
    auto *rl = new QHBoxLayout(results);
    rl->addWidget(grid_box, 2);
    rl->addWidget(charts_box, 5);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(conditions);
    layout->addWidget(results, 1);
    fit_to_screen(this, QSize(1240, 760));

    connect(dimension_, &QComboBox::activated, this, [this] { run(); });
    connect(by_keyword, &QPushButton::clicked, this, [this] { set_mode(StatisticsMode::Keyword, true); });
    connect(by_period, &QPushButton::clicked, this, [this] { set_mode(StatisticsMode::Period, false); });
    connect(by_both, &QPushButton::clicked, this, [this] { set_mode(StatisticsMode::PeriodAndKeyword, true); });
    connect(clear, &QPushButton::clicked, this, [this] { set_mode(StatisticsMode::None, false); });

    mode_ = profit ? StatisticsMode::None : StatisticsMode::Period;
    run();
}

void StatisticsWindow::arrange_charts()
{
    // One chart fills the area, two share it side by side, three tile with
    // the pie across the bottom row. Chosen by the tick boxes (radio buttons of the daily window); a view
    // not yet in the window counts as hidden, so visibility cannot tell.
    QList<QChartView *> shown;
    int hidden = 0;
    for (int c : {1, 3, 2}) {
        QChartView *v = chart_view(c);
        charts_->removeWidget(v);
        const bool on = chart_choices_.value(c - 1) && chart_choices_.value(c - 1)->isChecked();
        if (on)
            shown << v;
        else
            charts_->addWidget(v, 2, hidden++); // kept in the window, taking no room
    }
    for (int i = 0; i < shown.size(); ++i) {
        if (shown.size() == 3 && i == 2)
            charts_->addWidget(shown.at(i), 1, 0, 1, 2);
        else
            charts_->addWidget(shown.at(i), 0, i);
    }
    // Shown once inside the window, never as windows of their own.
    for (QChartView *v : {bar_, curve_, pie_})
        v->setVisible(shown.contains(v));
    for (int r = 0; r < 2; ++r)
        charts_->setRowStretch(r, r < (shown.size() == 3 ? 2 : 1) ? 1 : 0);
    for (int c = 0; c < 2; ++c)
        charts_->setColumnStretch(c, c < std::min<qsizetype>(2, shown.size()) ? 1 : 0);
}

QChartView *StatisticsWindow::chart_view(int chart) const
{
    return chart == 2 ? pie_ : chart == 3 ? curve_ : bar_;
}

void StatisticsWindow::set_mode(StatisticsMode mode, bool take_keyword)
{
    if (take_keyword)
        keyword_ = keyword_box_->text();
    mode_ = mode;
    run();
}

void StatisticsWindow::run()
{
    StatisticsRequest request;
    request.kind = kind_;
    request.dimension = dimension_->currentIndex();
    request.mode = mode_;
    request.field = field_->currentText();
    request.keyword = keyword_;
    request.start = start_->date();
    request.end = end_->date();
    if (!SharedDatabase::ensure_open()) {
        result_ = StatisticsResult();
        return;
    }
    result_ = run_statistics(SharedDatabase::db(), request);
    fill_grid();
    if (bar_->isVisibleTo(this))
        draw_bar_chart();
    if (pie_->isVisibleTo(this))
        draw_pie_chart();
    if (curve_->isVisibleTo(this))
        draw_curve_chart();
}

void StatisticsWindow::fill_grid()
{
    model_->clear();
    model_->setHorizontalHeaderLabels(result_.headers);
    auto number_item = [](const QString &text) {
        auto *item = new QStandardItem(text);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return item;
    };
    const bool masked = result_.amounts_masked;
    auto amount = [masked](double v) { return masked ? kMaskedText : money_text(v); };
    for (const StatisticsRow &r : result_.rows)
        model_->appendRow(
            {new QStandardItem(r.label), number_item(QString::number(r.count)), number_item(amount(r.amount))});
    if (!result_.rows.isEmpty())
        model_->appendRow({new QStandardItem(kTotals), number_item(QString::number(result_.total_count)),
                           number_item(amount(result_.total_amount))});
    grid_->resizeColumnsToContents();
    // The grid's box is as wide as its columns (up to half the window), so
    // the last column shows without scrolling.
    const int wanted = grid_->horizontalHeader()->length() + 2 * grid_->frameWidth()
                     + grid_->verticalScrollBar()->sizeHint().width() + 24;
    if (QWidget *box = grid_->parentWidget())
        box->setMinimumWidth(qBound(300, wanted, qMax(300, width() / 2)));
}

void StatisticsWindow::draw_bar_chart()
{
    QChart *chart = bar_->chart();
    clear_chart(chart);
    chart->setTitle(result_.chart_title + QStringLiteral("柱状图"));
    auto *count_set = new QBarSet(texts_.count_series);
    auto *amount_set = new QBarSet(texts_.amount_series);
    count_set->setColor(chart_series_colour(0));
    amount_set->setColor(chart_series_colour(1));
    QStringList labels;
    // Thousands of bars can be neither drawn quickly nor read: past 60
    // groups the title says what was drawn instead.
    QString note;
    const QList<StatisticsRow> groups =
        chart_groups(result_.rows, result_.dimension, kind_, result_.amounts_masked, kMaxBars, &note);
    chart->setTitle(titled(chart->title(), note));
    for (const StatisticsRow &r : groups) {
        labels << r.label;
        *count_set << double(r.count);
        *amount_set << r.amount;
    }
    auto *series = new QBarSeries;
    series->append(count_set);
    if (result_.amounts_masked)
        delete amount_set;
    else
        series->append(amount_set);
    chart->addSeries(series);
    const auto [x, y] = add_axes(chart, labels, groups);
    series->attachAxis(x);
    series->attachAxis(y);
    fit_group_labels(bar_);
}

void StatisticsWindow::draw_curve_chart()
{
    QChart *chart = curve_->chart();
    clear_chart(chart);
    chart->setTitle(result_.chart_title + QStringLiteral("曲线图"));
    auto *count_line = new QLineSeries;
    count_line->setName(texts_.count_series);
    count_line->setColor(chart_series_colour(0));
    auto *amount_line = new QLineSeries;
    amount_line->setName(texts_.amount_series);
    amount_line->setColor(chart_series_colour(1));
    QStringList labels;
    QString note;
    const QList<StatisticsRow> groups =
        chart_groups(result_.rows, result_.dimension, kind_, result_.amounts_masked, kMaxBars, &note);
    chart->setTitle(titled(chart->title(), note));
    for (int i = 0; i < groups.size(); ++i) {
        const StatisticsRow &r = groups.at(i);
        labels << r.label;
        count_line->append(i, double(r.count));
        amount_line->append(i, r.amount);
    }
    chart->addSeries(count_line);
    if (result_.amounts_masked) {
        delete amount_line;
        amount_line = nullptr;
    } else {
        chart->addSeries(amount_line);
    }
    const auto [x, y] = add_axes(chart, labels, groups, QStringLiteral("月份"));
    for (QLineSeries *s : {count_line, amount_line}) {
        if (!s)
            continue;
        s->setPointsVisible(true); // a single group still shows
        s->attachAxis(x);
        s->attachAxis(y);
    }
    fit_group_labels(curve_);
}

void StatisticsWindow::draw_pie_chart()
{
    QChart *chart = pie_->chart();
    clear_chart(chart);
    chart->setTitle(result_.chart_title + QStringLiteral("饼状图"));
    auto *series = new QPieSeries;
    // Past 30 groups the smallest are left out, so the pie and its legend
    // stay readable and quick to build; the title says what they hold.
    pie_capacity_ = pie_capacity(pie_);
    QList<StatisticsRow> groups = pie_groups(result_.rows, result_.amounts_masked, pie_capacity_);
    chart->setTitle(
        titled(chart->title(), take_other_groups(groups, result_.rows.size(), kind_, result_.amounts_masked)));
    const QList<QColor> colours = pie_slice_colours(int(groups.size()));
    QList<QPieSlice *> slices;
    slices.reserve(groups.size());
    for (int i = 0; i < groups.size(); ++i) {
        const StatisticsRow &r = groups.at(i);
        // A slice cannot show a negative share; its caption keeps the figure.
        // Without the amounts the slices share by count.
        const double share = result_.amounts_masked ? double(r.count) : std::max(0.0, r.amount);
        // The slice names its group; the legend gives the whole caption.
        auto *slice = new QPieSlice(r.label, share);
        slice->setProperty(kCaption, pie_slice_caption(kind_, r, result_.amounts_masked));
        slice->setColor(colours.at(i));
        slices << slice;
    }
    // A few slices also carry their group's name; more would pile up.
    for (QPieSlice *slice : slices)
        slice->setLabelVisible(slices.size() <= 8);
    series->append(slices);
    chart->addSeries(series);
    chart->legend()->setAlignment(Qt::AlignRight);
    fit_pie_legend(pie_);
}

bool StatisticsWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        for (QChartView *v : {bar_, curve_})
            if (watched == v->viewport())
                fit_group_labels(v);
        if (watched == pie_->viewport()) {
            if (pie_capacity(pie_) != pie_capacity_ && pie_->isVisibleTo(this))
                draw_pie_chart();
            else
                fit_pie_legend(pie_);
        }
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            for (int c = 1; c <= 3; ++c) {
                if (watched == chart_view(c)->viewport()) {
                    chart_to_print_ = c;
                    // A popup, not a nested loop: the window may close while
                    // the menu is open. The print runs after the menu is gone.
                    auto *menu = new QMenu(kPrintMenu, this);
                    menu->setObjectName(kPrintMenu);
                    menu->setAttribute(Qt::WA_DeleteOnClose);
                    QAction *print = menu->addAction(kPrintChart);
                    connect(print, &QAction::triggered, this, &StatisticsWindow::print_current_chart,
                            Qt::QueuedConnection);
                    menu->popup(mouse->globalPosition().toPoint());
                    return true;
                }
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool StatisticsWindow::print_chart(int chart, QPrinter *printer)
{
    QChart *c = chart_view(chart)->chart();
    // A chart never shown has no size of its own yet.
    if (c->size().width() < 100 || c->size().height() < 100) {
        c->resize(QSizeF(800, 600));
        if (c->layout())
            c->layout()->activate();
    }
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    // Painter coordinates are the page's printable area in device pixels;
    // the chart keeps its proportions and fills the width.
    const QRectF page = painter.window();
    const QRectF source(c->pos(), c->size());
    QSizeF size = source.size();
    size.scale(page.size(), Qt::KeepAspectRatio);
    const QRectF target(page.left() + (page.width() - size.width()) / 2, page.top(), size.width(), size.height());
    c->scene()->render(&painter, target, source, Qt::KeepAspectRatio);
    return painter.end();
}

std::function<bool(QPrinter &)> &StatisticsWindow::printer_dialog_hook()
{
    static std::function<bool(QPrinter &)> hook;
    return hook;
}

void StatisticsWindow::print_current_chart()
{
    const int chart = chart_to_print_;
    QPrinter &printer = session_printer();
    // The printer dialog waits in its own loop; closing this window meanwhile
    // takes the dialog with it and ends the wait.
    QPointer<StatisticsWindow> self(this);
    bool chosen = false;
    if (printer_dialog_hook()) {
        chosen = printer_dialog_hook()(printer);
    } else {
        QPointer<QPrintDialog> dialog = new QPrintDialog(&printer, this);
        chosen = dialog->exec() == QDialog::Accepted;
        delete dialog.data();
    }
    if (!self || !chosen)
        return;
    if (!print_chart(chart, &printer))
        Dialogs::warning(this, kPrintFailed);
}

const QList<QColor> &chart_palette()
{
    // Neighbours in the list differ most: the two series and the first
    // slices always get strong, different colours.
    static const QList<QColor> palette = {
        QColor(31, 119, 180), QColor(255, 127, 14),  QColor(44, 160, 44),   QColor(214, 39, 40),  QColor(148, 103, 189),
        QColor(140, 86, 75),  QColor(227, 119, 194), QColor(127, 127, 127), QColor(188, 189, 34), QColor(23, 190, 207),
        QColor(0, 0, 128),    QColor(128, 0, 0),     QColor(0, 128, 128),   QColor(255, 215, 0),  QColor(102, 51, 153)};
    return palette;
}

QColor chart_series_colour(int index)
{
    const QList<QColor> &palette = chart_palette();
    return palette.at(std::abs(index) % palette.size());
}

QList<QColor> pie_slice_colours(int count)
{
    const QList<QColor> &palette = chart_palette();
    QList<QColor> colours;
    for (int i = 0; i < count; ++i)
        colours << palette.at(i % palette.size());
    // Past the palette's end the last slice could repeat the first one's
    // colour right beside it.
    if (count > 2 && colours.last() == colours.first())
        colours.last() = palette.at(1);
    return colours;
}

} // namespace manudesk
