/*
 * Shows one manuscript's money statement for reading only. The constructor does all the work: it
 * lays out the widgets, finds out which sides of the ledger the user may see, has load_statement
 * fill the grid model, and writes the header and profit through the user's masks. The data is read
 * once, so later bookings show only in a newly opened window.
 */
#include "finance/statement_window.h"

#include "finance/finance_widgets.h"
#include "finance/statement.h"

#include "desk/dialogs.h"
#include "desk/list_model.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/money.h"
#include "engine/rights.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace manudesk {

StatementWindow::StatementWindow(const QString &article, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("文稿经费收支明细"));
    setObjectName(QStringLiteral("文稿经费收支明细"));

    auto *head = new QGroupBox(QStringLiteral("文章基本信息"), this);
    auto *hg = new QGridLayout(head);
    const QStringList names = {QStringLiteral("文章编号"), QStringLiteral("文章标题"), QStringLiteral("作者姓名"),
                               QStringLiteral("推荐人"), QStringLiteral("收稿人")};
    QList<QLineEdit *> edits;
    for (int i = 0; i < names.size(); ++i) {
        QLineEdit *e = make_read_only_edit(QStringLiteral("编辑框_") + names.at(i), head);
        edits << e;
        // Three label and box pairs fit in a row, labels in the even columns. Field 4, 收稿人, lands
        // in row 1, columns 2 and 3.
        hg->addWidget(new QLabel(names.at(i), head), i / 3, (i % 3) * 2);
        hg->addWidget(e, i / 3, (i % 3) * 2 + 1);
    }
    auto *receivable = named(new QLabel(head), QStringLiteral("标签_应收款"));
    auto *payable = named(new QLabel(head), QStringLiteral("标签_应交款"));
    auto *profit = named(new QLabel(this), QStringLiteral("标签_利润"));
    // The five fields above fill rows 0 and 1, so the totals start at row 2. A seventh field would
    // run into them.
    hg->addWidget(new QLabel(QStringLiteral("当前文章应收款合计："), head), 2, 0);
    hg->addWidget(receivable, 2, 1);
    hg->addWidget(new QLabel(QStringLiteral("当前文章应交款："), head), 2, 2);
    hg->addWidget(payable, 2, 3);

    auto *grid_box = new QGroupBox(QStringLiteral("经费收支明细"), this);
    // The model stays empty until load_statement fills it further down.
    model_ = new ListModel(this);
    auto *grid = named(new QTableView(grid_box), QStringLiteral("高级表格1"));
    grid->setModel(model_);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    (new QVBoxLayout(grid_box))->addWidget(grid);

    auto *profit_row = new QHBoxLayout;
    profit_row->addStretch();
    profit_row->addWidget(new QLabel(QStringLiteral("当前文章利润："), this));
    profit_row->addWidget(profit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(head);
    layout->addWidget(grid_box, 1);
    layout->addLayout(profit_row);
    // Every column in view with seven-digit amounts and a whole date.
    resize(1180, 560);

    // The layout is complete by now, so a closed database leaves a whole but empty window, marked
    // by failed_.
    if (!SharedDatabase::ensure_open()) {
        failed_ = true;
        return;
    }
    const AppState &st = app_state();
    // Money paid out and the profit are payables: masked like the record editor's.
    const bool payables = sees_ledger_payments(st);
    // The same two flags mask the grid columns in load_statement and the profit below, so both
    // hide the same side.
    const bool receipts = sees_ledger_receipts(st);
    const Statement s = load_statement(SharedDatabase::db(), article, model_, payables, receipts);
    // An unknown article does not warn here: it comes with ok true and no header, and the heading
    // boxes stay blank.
    if (!s.ok)
        Dialogs::warning(this, s.message);
    // Hidden columns still have their place here: masked.
    auto shown = [&st](const QString &column, const QString &value) { return masked_text(column, value, st); };
    if (s.header) {
        const QStringList values = {s.header->number, s.header->title, s.header->author, s.header->referrer,
                                    s.header->receiver};
        // Each name serves as the column whose mask applies to the value at the same position, so
        // both lists must keep one order.
        for (int i = 0; i < names.size(); ++i)
            edits.at(i)->setText(shown(names.at(i), values.at(i)));
        receivable->setText(shown(QStringLiteral("应收款合计"), money_text(s.header->receivable)));
        payable->setText(shown(QStringLiteral("应交款合计"), money_text(s.header->payable)));
    }
    // The profit is income less payments: masked with either side.
    profit->setText(!payables || !receipts
                        ? (payables ? mask_of(QStringLiteral("实收款合计"), st) : kPayableMaskText)
                        : shown(QStringLiteral("文章利润"), money_text(s.profit()) + QStringLiteral("元")));
    for (const QString &c : {QStringLiteral("作者姓名"), QStringLiteral("收稿人")}) {
        // The columns are looked up after the load, and a negative index means the model has no
        // such column.
        const int col = model_->column_of(c);
        // The cells already carry the mask from load_statement. Here the whole column goes, since
        // a column of masks tells the user nothing.
        if (col >= 0 && is_column_masked(c, st))
            grid->setColumnHidden(col, true);
    }
    // The widths follow the rows, as in the lists: long texts give way, keys
    // and numbers stay whole (a 收稿人 "YG0…" names nobody).
    keep_columns_in_view(grid);
}

} // namespace manudesk
