/*
 * Turns a query's result into rows of normalised values for a table view and sizes that view's
 * columns. Loading fixes the fields first, then stores each cell as one of a few types; painting,
 * keys, ticks and totals read those stored values, and masks are put in when text is asked for.
 * The last row can be a totals row that exists only in the answers to the view, so row numbers are
 * checked before the row lists are indexed. The free functions after the model pick widths from
 * headers, sample keys and the first 300 rows, and need the model to be set on the view before
 * they are called. Two event filters owned by the view repeat the sizing when the view is shown or
 * resized.
 */
#include "desk/list_model.h"

#include <QStyle>

#include "engine/app_state.h"
#include "engine/keys.h"
#include "engine/money.h"
#include "engine/schema.h"
#include "engine/secrets.h"

#include <QEvent>
#include <QHeaderView>
#include <QSqlField>
#include <QSqlRecord>
#include <QTableView>

#include <algorithm>
#include <climits>

namespace manudesk {

namespace {

const QString kTickHeader = QStringLiteral("选择");
const QString kTotalsText = QStringLiteral("合计");

// Decides right alignment. Identity is left out although normalise stores it as an integer too.
bool is_numeric(ColumnKind k)
{
    return k == ColumnKind::Amount || k == ColumnKind::Number || k == ColumnKind::Integer;
}

} // namespace

ListModel::ListModel(QObject *parent) : QAbstractTableModel(parent), money_columns_(money_total_columns())
{
}

// Reduces a database value to a double, a qlonglong, a QDateTime, a bool or a string, because
// value_text later chooses the format by that stored type. A number or date that cannot be
// converted becomes a null value, so its cell shows empty instead of a false 0.
QVariant ListModel::normalise(const QVariant &value, ColumnKind kind, const QString &name) const
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (kind) {
    case ColumnKind::Amount:
    case ColumnKind::Number: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    case ColumnKind::Integer:
    case ColumnKind::Identity: {
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        return ok ? QVariant(n) : QVariant();
    }
    case ColumnKind::DateTime: {
        const QDateTime dt = read_date(value);
        // Placeholder dates (1899 and before) show as empty.
        if (!dt.isValid() || dt.date().year() <= 1899)
            return {};
        return dt;
    }
    case ColumnKind::Boolean:
        return value.toBool();
    // Picture bytes are dropped here, so a picture column loads as empty cells.
    case ColumnKind::Picture:
        return {};
    case ColumnKind::Text:
        break;
    }
    QString text = value.toString();
    // When deciphering gives no result, the stored text is kept and shown as it is.
    if (!text.isEmpty() && deciphered_.contains(name)) {
        if (const auto plain = decipher_text(text, app_state().data_key, kCipherDataKey))
            text = *plain;
    }
    return text;
}

// Replaces fields and rows in one reset. The entries of `given` pair with the result by position,
// not by name, and result columns beyond them take their name and kind from the query. A
// `numbered_from` of 0 or more puts a row number in front; a negative one leaves it out.
bool ListModel::load(QSqlQuery &query, const QList<Field> &given, qint64 numbered_from)
{
    beginResetModel();
    const QSqlRecord rec = query.record();
    const int lead = numbered_from >= 0 ? 1 : 0;
    fields_.clear();
    // With numbering on, the first given field describes the number column, so result column 0
    // pairs with given entry 1, column 1 with entry 2, and so on.
    if (lead)
        fields_ << given.value(0, Field{QStringLiteral("序号"), ColumnKind::Integer});
    // The identity, when read, comes last and is kept beside the row, not shown.
    const bool with_identity = rec.count() > 0 && rec.fieldName(rec.count() - 1) == kRowIdentityColumn;
    const int shown = with_identity ? rec.count() - 1 : rec.count();
    for (int i = 0; i < shown; ++i) {
        if (i + lead < given.size()) {
            fields_ << given.at(i + lead);
        } else {
            fields_ << Field{rec.fieldName(i), result_column_kind(rec.fieldName(i), rec.field(i).metaType())};
        }
    }
    // The old totals go with the old rows, so set_totals or compute_totals_from_rows has to follow
    // a load for the totals row to show sums.
    rows_.clear();
    ticks_.clear();
    identities_.clear();
    totals_.clear();
    const int n = int(fields_.size());
    while (query.next()) {
        // `shown` is also the index of the identity column, since that is the last one. Without an
        // identity column the list stays empty.
        if (with_identity)
            identities_ << query.value(shown);
        QVector<QVariant> row(n);
        // rows_ does not yet hold this row, hence the 1: with `numbered_from` 40 the first row
        // gets 41 and the next 42. The cast makes value_text print it as an integer.
        if (lead)
            row[0] = qlonglong(numbered_from + rows_.size() + 1);
        for (int i = lead; i < n; ++i) {
            // A masked value is never kept: the cell holds nothing, and its
            // mask is only painted.
            row[i] = masks_.contains(fields_.at(i).name)
                       ? QVariant()
                       : normalise(query.value(i - lead), fields_.at(i).kind, fields_.at(i).name);
        }
        rows_ << row;
    }
    // One tick for each data row and none for the totals row; is_ticked and raw_value index this
    // list with a data row number.
    ticks_.fill(false, rows_.size());
    endResetModel();
    return true;
}

bool ListModel::load(QSqlQuery &query)
{
    return load(query, {});
}

// Keeps fields_, so the headers stay while the rows go.
void ListModel::clear_rows()
{
    beginResetModel();
    rows_.clear();
    ticks_.clear();
    identities_.clear();
    totals_.clear();
    endResetModel();
}

// A change of totals never changes the number of rows, because has_totals_row looks at the money
// columns and the rows but not at the sums. Announcing changed data is therefore enough, without a
// reset.
void ListModel::set_totals(const QHash<QString, double> &totals)
{
    totals_ = totals;
    if (has_totals_row()) {
        const int r = data_row_count();
        emit dataChanged(index(r, 0), index(r, columnCount() - 1));
    }
}

// Sums the stored values, so cents hidden by the display still count. Empty cells add 0, and so do
// masked columns, whose values were not kept.
void ListModel::compute_totals_from_rows()
{
    QHash<QString, double> t;
    for (int f = 0; f < fields_.size(); ++f) {
        const QString &name = fields_.at(f).name;
        if (!money_columns_.contains(name))
            continue;
        double sum = 0.0;
        for (const auto &row : rows_)
            sum += row.at(f).toDouble();
        // Columns sharing one name are added together: sums of 100 and 50 make one total of 150.
        t.insert(name, t.value(name) + sum);
    }
    set_totals(t);
}

bool ListModel::has_totals_row() const
{
    return !money_columns_.isEmpty() && (totals_when_empty_ || !rows_.isEmpty());
}

// Gives a view column, as text and raw_value expect, not an index into fields_. The first field of
// that name wins; -1 means there is none.
int ListModel::column_of(const QString &field_name) const
{
    for (int f = 0; f < fields_.size(); ++f) {
        if (fields_.at(f).name == field_name)
            return column_of_field(f);
    }
    return -1;
}

QStringList ListModel::header_texts() const
{
    QStringList out;
    if (tick_column_)
        out << kTickHeader;
    for (const Field &f : fields_)
        out << f.name;
    return out;
}

// Looks at the column alone, so it is also true in the totals row; callers that need a data row
// test that themselves.
bool ListModel::is_check_column(int column) const
{
    if (tick_column_ && column == 0)
        return true;
    const int f = field_of_column(column);
    return f >= 0 && f < fields_.size() && fields_.at(f).kind == ColumnKind::Boolean;
}

// The value behind a cell, before formatting: the tick, the stored value, or in the totals row the
// label or a sum. A masked cell gives nothing here; its mask comes from text.
QVariant ListModel::raw_value(int row, int column) const
{
    if (tick_column_ && column == 0)
        return is_data_row(row) ? QVariant(ticks_.at(row)) : QVariant();
    const int f = field_of_column(column);
    if (f < 0 || f >= fields_.size())
        return {};
    if (is_data_row(row))
        return rows_.at(row).at(f);
    if (is_totals_row(row)) {
        // The label takes the first field's column, which is column 1 behind a tick column and
        // column 0 otherwise. It is tested before the sums, so a money column in that place shows
        // the label.
        if (column == (tick_column_ ? 1 : 0))
            return kTotalsText;
        const QString &name = fields_.at(f).name;
        if (masks_.contains(name))
            return {};
        if (money_columns_.contains(name) && totals_.contains(name))
            return totals_.value(name);
    }
    return {};
}

QString ListModel::value_text(const QVariant &value, ColumnKind kind)
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::Double:
        // Stored unrounded, shown with at most 15 significant digits.
        return money_text(value.toDouble());
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // The flag is true for a time of exactly midnight, which is how a value holding just a
        // date is told from one with a time of day.
        return format_date_text(dt, dt.time() == QTime(0, 0));
    }
    // A yes/no value is shown through its check state, so it has no text.
    case QMetaType::Bool:
        return {};
    default:
        break;
    }
    Q_UNUSED(kind);
    return value.toString();
}

bool ListModel::is_masked(int row, int column) const
{
    if (is_check_column(column) || !(is_data_row(row) || is_totals_row(row)))
        return false;
    const int f = field_of_column(column);
    if (f < 0 || f >= fields_.size() || !masks_.contains(fields_.at(f).name))
        return false;
    // The totals row masks only the columns it totals.
    return is_data_row(row) || money_columns_.contains(fields_.at(f).name);
}

// The text a cell paints. The mask is looked up before the value, because load keeps no value for
// a masked cell and the cell would otherwise look empty.
QString ListModel::text(int row, int column) const
{
    if (is_check_column(column))
        return {};
    if (is_masked(row, column))
        return masks_.value(fields_.at(field_of_column(column)).name);
    const int f = field_of_column(column);
    const ColumnKind k = (f >= 0 && f < fields_.size()) ? fields_.at(f).kind : ColumnKind::Text;
    return value_text(raw_value(row, column), k);
}

// Empty for the totals row, for a row number out of range and when there are fewer than two
// fields. Trimming makes a key of blanks count as no key, which has_current_article relies on.
QString ListModel::key_at(int row) const
{
    if (!is_data_row(row) || field_count() < 2)
        return {};
    return text(row, key_column()).trimmed();
}

bool ListModel::is_ticked(int row) const
{
    return is_data_row(row) && ticks_.at(row);
}

// Setting a tick to the state it already has sends no signal. Ticks are kept even without a tick
// column; then there is no cell to repaint.
void ListModel::set_ticked(int row, bool on)
{
    if (!is_data_row(row) || ticks_.at(row) == on)
        return;
    ticks_[row] = on;
    if (tick_column_)
        emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
}

int ListModel::count_ticked() const
{
    return int(std::count(ticks_.cbegin(), ticks_.cend(), true));
}

void ListModel::tick_all()
{
    ticks_.fill(true);
    // One signal covers the whole column. The test for rows matters because with none the last
    // index would be row -1; the totals row is left out of the range.
    if (tick_column_ && !rows_.isEmpty())
        emit dataChanged(index(0, 0), index(data_row_count() - 1, 0), {Qt::CheckStateRole});
}

void ListModel::untick_all()
{
    ticks_.fill(false);
    if (tick_column_ && !rows_.isEmpty())
        emit dataChanged(index(0, 0), index(data_row_count() - 1, 0), {Qt::CheckStateRole});
}

QList<int> ListModel::ticked_rows() const
{
    QList<int> out;
    for (int r = 0; r < ticks_.size(); ++r) {
        if (ticks_.at(r))
            out << r;
    }
    return out;
}

// Keys in row order, one for each ticked row, so a ticked row without a key adds an empty string.
QStringList ListModel::ticked_keys() const
{
    QStringList out;
    for (int r : ticked_rows())
        out << key_at(r);
    return out;
}

ShownRow ListModel::shown_row(int row, const QString &name_field) const
{
    ShownRow s;
    s.key = key_at(row);
    s.identity = identity_at(row);
    // An empty or unknown field name leaves the name unset instead of failing; key and identity
    // are filled either way.
    const int c = name_field.isEmpty() ? -1 : column_of(name_field);
    if (c >= 0)
        s.name = text(row, c);
    return s;
}

QList<ShownRow> ListModel::ticked_shown(const QString &name_field) const
{
    QList<ShownRow> out;
    for (int r : ticked_rows())
        out << shown_row(r, name_field);
    return out;
}

bool ListModel::has_current_article(int current_row) const
{
    return is_data_row(current_row) && !key_at(current_row).isEmpty();
}

int ListModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent must answer 0; columnCount follows the same
    // rule.
    if (parent.isValid())
        return 0;
    return data_row_count() + (has_totals_row() ? 1 : 0);
}

int ListModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return field_count() + (tick_column_ ? 1 : 0);
}

QVariant ListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return text(row, column);
    // These roles hand out the stored value, so a caller gets the unrounded number where the
    // display shows it shortened.
    case Qt::EditRole:
    case Qt::UserRole:
        return raw_value(row, column);
    case Qt::CheckStateRole:
        // Covers the tick column and yes/no fields alike. A null value shows unchecked, and the
        // totals row gets no check box.
        if (is_check_column(column) && is_data_row(row))
            return raw_value(row, column).toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::BackgroundRole: {
        if (!is_data_row(row))
            return {};
        const int f = field_of_column(column);
        if (f < 0 || f >= fields_.size())
            return {};
        // The colour follows the text as shown. A status colour comes before the column's own
        // background, which applies when status_colour answers with an invalid colour.
        const QColor c = status_colour(fields_.at(f).name, text(row, column));
        if (c.isValid())
            return c;
        const auto b = backgrounds_.constFind(fields_.at(f).name);
        return b != backgrounds_.cend() ? QVariant(*b) : QVariant();
    }
    case Qt::TextAlignmentRole: {
        const int f = field_of_column(column);
        if (f >= 0 && f < fields_.size() && is_numeric(fields_.at(f).kind))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    default:
        return {};
    }
}

// Accepts changes to the tick column alone; yes/no fields show a check box but stay read-only. A
// partly checked state counts as unticked.
bool ListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || !tick_column_ || index.column() != 0
        || !is_data_row(index.row()))
        return false;
    set_ticked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return {};
    // A section out of range gives an empty string. The width functions below recognise columns by
    // this text.
    return header_texts().value(section);
}

Qt::ItemFlags ListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The totals row can be selected like the others but has no check box to press.
    if (tick_column_ && index.column() == 0 && is_data_row(index.row()))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

// An invalid colour means the text or the column has none. The prefixes 待收 and 待交 look alike in
// each of the three status columns, while 未 is coloured by column: 未 in 财务收入状态 is red, in 财务支出状态
// orange.
QColor status_colour(const QString &column, const QString &text)
{
    static const QStringList status_columns = {QStringLiteral("财务收入状态"), QStringLiteral("财务支出状态"),
                                               QStringLiteral("提成支付状态")};
    const int which = status_columns.indexOf(column);
    if (which < 0)
        return {};
    if (text.startsWith(QStringLiteral("待收")))
        return QColor(255, 255, 0);
    if (text.startsWith(QStringLiteral("待交")))
        return QColor(255, 0, 255);
    if (text.startsWith(QStringLiteral("未"))) {
        switch (which) {
        case 0:
            return QColor(255, 0, 0);
        case 1:
            return QColor(255, 128, 0);
        default:
            return QColor(192, 96, 0);
        }
    }
    return {};
}

int standard_column_width(const QString &header)
{
    static const QHash<QString, int> widths = {
        {QStringLiteral("选择"), 30},     {QStringLiteral("登记时间"), 80},  {QStringLiteral("序号"), 50},
        {QStringLiteral("应交款"), 45},   {QStringLiteral("文章编号"), 100}, {QStringLiteral("收入状态"), 50},
        {QStringLiteral("应收款"), 45},   {QStringLiteral("支出状态"), 50},  {QStringLiteral("实收款"), 45},
        {QStringLiteral("处理情况"), 70}, {QStringLiteral("合作类型"), 60},  {QStringLiteral("支出合计"), 55},
        {QStringLiteral("作者姓名"), 70}, {QStringLiteral("联系电话"), 85},  {QStringLiteral("推荐人"), 60},
        {QStringLiteral("收稿人"), 50},   {QStringLiteral("当前身份"), 70},  {QStringLiteral("安排刊期"), 85},
        {QStringLiteral("省份"), 40},     {QStringLiteral("市县"), 40}};
    // 0 stands for no standard width; standard_widths gives such a column a share of the room left
    // over.
    return widths.value(header, 0);
}

namespace {
// The standard widths of the view's columns; the others share what is left,
// but a number (an amount, an account) is never cut: "6222021…" reads as nothing.
QList<int> standard_widths(QTableView *view)
{
    QAbstractItemModel *m = view->model();
    const int columns = m->columnCount();
    int sum = 0;
    int counted = 0;
    QList<int> fixed(columns, 0);
    for (int c = 0; c < columns; ++c) {
        fixed[c] = standard_column_width(m->headerData(c, Qt::Horizontal).toString());
        if (fixed[c] > 0) {
            sum += fixed[c];
            ++counted;
        }
    }
    const int others = columns - counted;
    // With a viewport of 800, fixed widths of 300 and 5 other columns, each gets (800 - 300 - 20)
    // / 5 = 96. With 10 others it would be 48, which the next line raises to 80, and the grid
    // scrolls.
    int share = others > 0 ? (view->viewport()->width() - sum - 20) / others : 0;
    share = qMax(share, 80);
    QList<int> out(columns, share);
    // Measuring stops after 300 rows, so a long list does not slow the window down.
    const int rows = std::min(m->rowCount(), 300);
    for (int c = 0; c < columns; ++c) {
        if (fixed[c] > 0) {
            out[c] = fixed[c];
            continue;
        }
        for (int r = 0; r < rows; ++r) {
            const QString text = m->index(r, c).data(Qt::DisplayRole).toString();
            bool number = false;
            // Text counts as a number when the whole of it parses: "6222021" widens the column,
            // "WG2024" does not. One such cell is enough here.
            text.toDouble(&number);
            if (number)
                out[c] = std::max(out[c], column_width_for(view, text));
        }
    }
    return out;
}

// Filled before its window shows, a grid shared out a viewport not yet laid
// out: at the first show the columns that still have that share get it anew
// (a width the window set itself stays).
class StandardOnShow : public QObject {
public:
    // `given` must be the widths the view has at this moment, since a column still having its
    // given width is how the filter knows that nobody has changed it.
    StandardOnShow(QTableView *view, const QList<int> &given) : QObject(view), view_(view), given_(given) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != view_ || event->type() != QEvent::Show)
            return false;
        // Works once. The object is still running its own filter here, so it is deleted later by
        // the event loop and not on the spot.
        view_->removeEventFilter(this);
        deleteLater();
        // After a change of columns the remembered widths no longer belong to the columns at those
        // positions, so nothing is resized.
        if (!view_->model() || view_->model()->columnCount() != given_.size())
            return false;
        const QList<int> now = standard_widths(view_);
        // A column given 80 and still at 80 takes its new share; one the window has since set to
        // 120 stays at 120.
        for (int c = 0; c < given_.size(); ++c)
            if (!view_->isColumnHidden(c) && view_->columnWidth(c) == given_.at(c))
                view_->setColumnWidth(c, now.at(c));
        // The new share may be narrower than a key, so the key columns are widened again.
        fit_key_columns(view_);
        return false;
    }

private:
    QTableView *view_;
    QList<int> given_;
};
} // namespace

void apply_standard_column_widths(QTableView *view)
{
    if (!view->model())
        return;
    const QList<int> widths = standard_widths(view);
    for (int c = 0; c < widths.size(); ++c)
        view->setColumnWidth(c, widths.at(c));
    fit_key_columns(view);
    if (!view->isVisible()) {
        const QString name = QStringLiteral("manudesk_standard_on_show");
        // A second call before the first show replaces the earlier filter, which would compare
        // against outdated widths. Deleting null does nothing when there is none.
        delete view->findChild<QObject *>(name, Qt::FindDirectChildrenOnly);
        // The widths are read back after fit_key_columns has run, so a widened key column still
        // matches when the filter compares it.
        auto *again = new StandardOnShow(view, column_widths(view));
        again->setObjectName(name);
        view->installEventFilter(again);
    }
}

// Follows the model the view has now; a model set later needs another call. The view is the
// context of both connections, so they end with it.
void keep_key_columns_readable(QTableView *view)
{
    QAbstractItemModel *m = view->model();
    if (!m)
        return;
    // Connected after the view's own reset handling, so it sees the new columns.
    QObject::connect(m, &QAbstractItemModel::modelReset, view, [view] { fit_key_columns(view); });
    QObject::connect(m, &QAbstractItemModel::headerDataChanged, view, [view] { fit_key_columns(view); });
    fit_key_columns(view);
}

// Sample keys by header, measured in the view's font so that a key column is wide enough even
// while the grid is empty. An unlisted header gives an empty text, which the callers take as not a
// key.
QString typical_key_text(const QString &header)
{
    static const QHash<QString, QString> keys = {
        {QStringLiteral("文章编号"), QStringLiteral("WG2024040001")},
        {QStringLiteral("任务编号"), QStringLiteral("XS0001-202404001")},
        {QStringLiteral("总账编号"), QStringLiteral("ZZ2024040000001")},
        {QStringLiteral("明细编号"), QStringLiteral("ZZ2024040000001MX001")},
        {QStringLiteral("寄刊编号"), QStringLiteral("WG2024040001YD01")},
        {QStringLiteral("转让编号"), QStringLiteral("WG2024040001ZR01")},
        {QStringLiteral("期刊编号"), QStringLiteral("QK0001")},
        {QStringLiteral("写手编号"), QStringLiteral("XS0001")},
        {QStringLiteral("账户编号"), QStringLiteral("QK0001ZH01")},
        {QStringLiteral("编号"), QStringLiteral("ZZ202400001")},
        // The ledger's user number and name: read whole, never "admin…".
        {QStringLiteral("账务责任人"), QStringLiteral("admin-admin")},
        // Row numbers run to six digits on a large list.
        {QStringLiteral("序号"), QStringLiteral("999999")},
    };
    return keys.value(header);
}

int column_width_for(const QTableView *view, const QString &text)
{
    // Text, the cell's margins on both sides and the grid line.
    return view->fontMetrics().horizontalAdvance(text)
         + 2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 12;
}

// Widens columns to their longest number and never narrows one; a column without numbers has a
// need of 0 and stays as it is.
void fit_number_columns(QTableView *view)
{
    QAbstractItemModel *m = view->model();
    if (!m)
        return;
    const int rows = std::min(m->rowCount(), 300);
    for (int c = 0; c < m->columnCount(); ++c) {
        // A width of 0 is treated like a hidden column: widening it would bring it back into view.
        if (view->isColumnHidden(c) || view->columnWidth(c) == 0)
            continue;
        int need = 0;
        for (int r = 0; r < rows; ++r) {
            const QString text = m->index(r, c).data(Qt::DisplayRole).toString();
            bool number = false;
            text.toDouble(&number);
            if (number)
                need = std::max(need, column_width_for(view, text));
        }
        if (view->columnWidth(c) < need)
            view->setColumnWidth(c, need);
    }
}

// Only widens, so it can run after the other sizing functions without undoing a larger width they
// chose.
void fit_key_columns(QTableView *view)
{
    QAbstractItemModel *m = view->model();
    if (!m)
        return;
    for (int c = 0; c < m->columnCount(); ++c) {
        const QString key = typical_key_text(m->headerData(c, Qt::Horizontal).toString());
        if (key.isEmpty() || view->isColumnHidden(c) || view->columnWidth(c) == 0)
            continue;
        const int need = column_width_for(view, key);
        if (view->columnWidth(c) < need)
            view->setColumnWidth(c, need);
    }
}

// Fits the columns into the viewport in stages: each takes its wanted width if there is room, else
// the widest are capped. If even the least widths are too much, texts shrink to 40, then keys
// shrink, but just when that makes the rest fit. Columns holding nothing but numbers are never
// cut; what still does not fit is left to scrolling.
void fit_columns_in_view(QTableView *view, int floor)
{
    QAbstractItemModel *m = view->model();
    if (!m || m->columnCount() == 0)
        return;
    QHeaderView *header = view->horizontalHeader();
    const int columns = m->columnCount();
    QList<int> want(columns, 0), least(columns, 0), key_least(columns, 0);
    QList<bool> is_key(columns, false), numeric(columns, false);
    int total = 0;
    int total_least = 0;
    for (int c = 0; c < columns; ++c) {
        // A hidden column keeps 0 in these lists, so the sums further down can run over the
        // columns without testing for it.
        if (view->isColumnHidden(c))
            continue;
        const int head = header->sectionSizeHint(c);
        // The rows a page shows; a long list is sampled from its top.
        int content = head;
        bool numbers = false;
        bool texts = false;
        const int rows = std::min(m->rowCount(), 300);
        for (int r = 0; r < rows; ++r) {
            const QString text = m->index(r, c).data(Qt::DisplayRole).toString();
            // Empty cells count as neither number nor text, so a column of amounts with gaps is
            // still numeric.
            if (text.isEmpty())
                continue;
            content = std::max(content, column_width_for(view, text));
            bool ok = false;
            text.toDouble(&ok);
            (ok ? numbers : texts) = true;
        }
        const QString key = typical_key_text(m->headerData(c, Qt::Horizontal).toString());
        if (!key.isEmpty())
            content = std::max(content, column_width_for(view, key));
        want[c] = content;
        is_key[c] = !key.isEmpty();
        key_least[c] = std::max(floor, head);
        // A cut amount reads as another amount ("180" for 1800): numbers never give way.
        numeric[c] = numbers && !texts;
        // With a floor of 60 and a header of 50, a text column wanting 200 may shrink to 60, while
        // an amount column wanting 120 keeps its 120.
        least[c] = (is_key[c] || numeric[c]) ? content : std::min(content, std::max(floor, head));
        total += content;
        total_least += least[c];
    }
    const int room = view->viewport()->width();
    // Too narrow: texts give way below their headers first, then the keys,
    // where that brings the amounts into view (else the grid scrolls, keys
    // whole).
    if (total_least > room)
        for (int c = 0; c < columns; ++c)
            if (!view->isColumnHidden(c) && !is_key[c] && !numeric[c] && least[c] > std::min(want[c], 40)) {
                // A text column wanting 200 with a least of 60 drops to 40 and frees 20. These
                // columns drop together, even if fewer would do; room left over goes back to them
                // in the cap search at the end.
                total_least -= least[c] - std::min(want[c], 40);
                least[c] = std::min(want[c], 40);
            }
    // The most the keys could give up if each shrank to its own least width.
    int keys_given = 0;
    for (int c = 0; c < columns; ++c)
        if (is_key[c] && least[c] > key_least[c])
            keys_given += least[c] - key_least[c];
    // With a room of 500 and least widths of 560, keys that can give 100 are shrunk, as 460 fits.
    // If they could give just 40, 520 would still not fit, so they stay whole.
    if (total_least > room && total_least - keys_given <= room) {
        // Only the keys give way, the texts already at their least: the
        // widest key first.
        int lo = 0, hi = *std::max_element(want.begin(), want.end());
        // Finds the largest key width that fits; the sum only grows with `mid`, so halving works.
        // With keys of 180 and 120, least key widths of 60, other columns of 200 and a room of
        // 440, the answer is 120: the wider key is cut and the other stays whole.
        while (lo < hi) {
            // Rounded up so that `lo = mid` always moves forward; rounded down, the loop would
            // hang at hi = lo + 1.
            const int mid = (lo + hi + 1) / 2;
            int sum = 0;
            for (int c = 0; c < columns; ++c)
                sum += is_key[c] ? std::max(key_least[c], std::min(least[c], mid)) : least[c];
            if (sum <= room)
                lo = mid;
            else
                hi = mid - 1;
        }
        for (int c = 0; c < columns; ++c)
            if (is_key[c])
                least[c] = std::max(key_least[c], std::min(least[c], lo));
        for (int c = 0; c < columns; ++c)
            if (!view->isColumnHidden(c))
                view->setColumnWidth(c, least[c]);
        return;
    }
    // Stays unlimited when the wanted widths fit, and each column then gets what it wants.
    int cap = INT_MAX;
    if (total > room) {
        // The largest cap at which the columns fit: the widest give way.
        int lo = 0, hi = *std::max_element(want.begin(), want.end());
        // Wanted widths of 300, 200 and 100 with least widths of 60 in a room of 450 give a cap of
        // 175: 175 + 175 + 100 = 450. When even the least widths do not fit, the cap ends at 0 and
        // each column gets its least.
        while (lo < hi) {
            const int mid = (lo + hi + 1) / 2;
            int sum = 0;
            for (int c = 0; c < columns; ++c)
                sum += std::max(least[c], std::min(want[c], mid));
            if (sum <= room)
                lo = mid;
            else
                hi = mid - 1;
        }
        cap = lo;
    }
    for (int c = 0; c < columns; ++c)
        if (!view->isColumnHidden(c))
            view->setColumnWidth(c, std::max(least[c], std::min(want[c], cap)));
}

namespace {
class ColumnFitter : public QObject {
public:
    // The view owns the filter, so it lives as long as the view it watches.
    ColumnFitter(QTableView *view, int floor) : QObject(view), view_(view), floor_(floor)
    {
        view->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == view_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            fit_columns_in_view(view_, floor_);
        // The event is passed on, as the view still has to handle its own resize and show.
        return false;
    }

private:
    QTableView *view_;
    int floor_;
};
} // namespace

// Refits now and after each reset, layout change, header change, resize or show, so a width
// dragged by the user lasts until the next of these. The connections belong to the current model;
// a model set later is not followed.
void keep_columns_in_view(QTableView *view, int floor)
{
    QAbstractItemModel *m = view->model();
    if (!m)
        return;
    auto *fitter = new ColumnFitter(view, floor);
    // Connected after the view's own reset handling, so it sees the new columns.
    auto refit = [view, floor] { fit_columns_in_view(view, floor); };
    QObject::connect(m, &QAbstractItemModel::modelReset, fitter, refit);
    QObject::connect(m, &QAbstractItemModel::layoutChanged, fitter, refit);
    QObject::connect(m, &QAbstractItemModel::headerDataChanged, fitter, refit);
    fit_columns_in_view(view, floor);
}

// One width for each model column, in model order and without a gap for hidden columns, which Qt
// reports as 0. Empty when the view has no model.
QList<int> column_widths(const QTableView *view)
{
    QList<int> out;
    const int columns = view->model() ? view->model()->columnCount() : 0;
    for (int c = 0; c < columns; ++c)
        out << view->columnWidth(c);
    return out;
}

// Pairs widths with columns by position; surplus widths are ignored and columns beyond the list
// stay as they are. A negative width also leaves its column alone. Key columns may end up wider
// than asked, except one set to 0, which stays closed.
void apply_column_widths(QTableView *view, const QList<int> &widths)
{
    const int columns = view->model() ? view->model()->columnCount() : 0;
    for (int c = 0; c < columns && c < widths.size(); ++c) {
        if (widths.at(c) >= 0)
            view->setColumnWidth(c, widths.at(c));
    }
    fit_key_columns(view);
}

// Ticks win over the current row: with rows 2 and 5 ticked and row 7 current, the keys of 2 and 5
// are returned. The result is empty when nothing is ticked and the current row has no key, as on
// the totals row.
QStringList ticked_or_current_articles(const ListModel &model, int current_row)
{
    const QStringList ticked = model.ticked_keys();
    if (ticked.isEmpty() && model.has_current_article(current_row))
        return {model.key_at(current_row)};
    return ticked;
}

} // namespace manudesk
