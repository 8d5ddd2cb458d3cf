#pragma once
// The grid model of every list: one page of rows behind a tick column
// "选择", the row number 序号 and the key, a totals row "合计" last, cells
// shown by column kind and the money-status colours.

#include "engine/db.h"
#include "engine/delete_plan.h"
#include "engine/grid_rows.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QStringList>
#include <QVector>

class QTableView;

namespace manudesk {

class ListModel : public QAbstractTableModel, public GridRows {
    Q_OBJECT
public:
    using Field = GridField;

    explicit ListModel(QObject *parent = nullptr);

    // Options; set before loading.
    void set_tick_column(bool on) override { tick_column_ = on; }
    bool has_tick_column() const { return tick_column_; }
    // Names that get a total (default: the 23 money columns); empty: no totals row.
    void set_money_columns(const QStringList &names) override { money_columns_ = names; }
    const QStringList &money_columns() const { return money_columns_; }
    // A grid of all its rows may show its totals row even without rows ("合计" 0).
    void set_totals_when_empty(bool on) { totals_when_empty_ = on; }
    // Text columns stored enciphered under the data key, shown deciphered.
    void set_deciphered_columns(const QStringList &names) { deciphered_ = names; }
    // Columns the user may not see, by name, with the text each shows in
    // place of its values (cells and total alike).
    void set_masked_columns(const QHash<QString, QString> &masks) override { masks_ = masks; }
    // A background for every data cell of the named column.
    void set_column_background(const QString &name, const QColor &colour) { backgrounds_.insert(name, colour); }

    // Replaces the rows with every record of an executed query; `fields`
    // describe its columns in order (a missing entry is read as text).
    // With `numbered_from` >= 0, fields[0] is not read: it numbers the rows
    // on from that value (a page's 序号 counts on from the rows before it).
    bool load(QSqlQuery &query, const QList<Field> &fields, qint64 numbered_from = -1) override;
    // Same, the kinds guessed from the values (for grids over ad-hoc queries).
    bool load(QSqlQuery &query) override;
    void clear_rows() override;

    // The totals of a paged list, from the aggregate over all its pages.
    void set_totals(const QHash<QString, double> &totals);
    // The totals of a grid that holds all its rows: summed from them.
    void compute_totals_from_rows() override;
    const QHash<QString, double> &totals() const { return totals_; }

    // Grid shape.
    int data_row_count() const { return int(rows_.size()); }
    bool has_totals_row() const;
    bool is_totals_row(int row) const { return has_totals_row() && row == data_row_count(); }
    bool is_data_row(int row) const { return row >= 0 && row < data_row_count(); }
    int field_count() const { return int(fields_.size()); }
    const QList<Field> &fields() const { return fields_; }
    // Grid column of a field, and back (the tick column shifts by one).
    int column_of_field(int field) const { return tick_column_ ? field + 1 : field; }
    int field_of_column(int column) const { return tick_column_ ? column - 1 : column; }
    int column_of(const QString &field_name) const; // -1 when absent
    // The key column: the field after 序号.
    int key_column() const { return column_of_field(1); }
    QStringList header_texts() const;       // "选择" first with a tick column
    bool is_check_column(int column) const; // the tick column and boolean columns

    // Cell values: raw (numbers stay numbers, dates as QDateTime) and shown
    // text. A masked cell holds nothing: its raw value is empty, its text
    // the mask painted in its place.
    bool is_masked(int row, int column) const;
    QVariant raw_value(int row, int column) const;
    QString text(int row, int column) const;
    QString key_at(int row) const;
    // The row's identity when its query read one (kRowIdentityColumn); invalid otherwise.
    QVariant identity_at(int row) const { return identities_.value(row); }
    // What the grid shows of a data row for a delete: key, identity and the
    // text of `name_field` (empty when the grid does not show it).
    ShownRow shown_row(int row, const QString &name_field = {}) const;
    QList<ShownRow> ticked_shown(const QString &name_field = {}) const;

    // Ticks: data rows only, never the totals row.
    bool is_ticked(int row) const;
    void set_ticked(int row, bool on);
    int count_ticked() const;
    void tick_all();
    void untick_all();
    QList<int> ticked_rows() const;
    QStringList ticked_keys() const;
    // A current row that is a data row with a key.
    bool has_current_article(int current_row) const;

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Cell text of a value of a kind (numbers in shortest round-trip form,
    // dates as unpadded date text, years up to 1899 empty).
    static QString value_text(const QVariant &value, ColumnKind kind);

private:
    QVariant normalise(const QVariant &value, ColumnKind kind, const QString &name) const;

    bool tick_column_ = true;
    bool totals_when_empty_ = false;
    QStringList money_columns_;
    QStringList deciphered_;
    QHash<QString, QColor> backgrounds_;
    QHash<QString, QString> masks_;
    QList<Field> fields_;
    QVector<QVector<QVariant>> rows_;
    QVector<bool> ticks_;
    QVector<QVariant> identities_;
    QHash<QString, double> totals_;
};

// The background of a money-status cell, invalid when it gets none.
QColor status_colour(const QString &column, const QString &text);
// The standard width of a header, 0 when it has none.
int standard_column_width(const QString &header);
// Widths of the standard table; the other columns share what is left.
void apply_standard_column_widths(QTableView *view);
// Column widths from column 0, and applying a stored list (extra columns keep theirs).
QList<int> column_widths(const QTableView *view);
void apply_column_widths(QTableView *view, const QList<int> &widths);
// A typical key of a key column ("WG2024040001" for 文章编号); empty for
// other columns.
QString typical_key_text(const QString &header);
// Width at which a cell of `view` shows `text` whole.
int column_width_for(const QTableView *view, const QString &text);
// Widens every key column of `view` (visible, too narrow) so a typical key
// shows whole; a key cut to "WG2024040…" cannot be read or searched for.
void fit_key_columns(QTableView *view);
// Widens every column of `view` (visible, too narrow) to its widest number
// in the rows it holds: a cut amount reads as another amount.
void fit_number_columns(QTableView *view);
// Runs fit_key_columns each time the view's model is refilled.
void keep_key_columns_readable(QTableView *view);
// Every column in sight without a horizontal scroll where the grid is wide
// enough: each column gets the width of its header and shown cells; when
// they do not all fit, the widest texts give way first, none below `floor`
// pixels nor below its header (nor, when still too wide, below 40 pixels);
// columns of numbers keep every number whole, and key columns their whole
// key unless giving way is what brings the numbers into view.
void fit_columns_in_view(QTableView *view, int floor = 60);
// Runs fit_columns_in_view when the model is refilled and when the grid
// changes size.
void keep_columns_in_view(QTableView *view, int floor = 60);

// The ticked keys; with nothing ticked the current data row's key.
QStringList ticked_or_current_articles(const ListModel &model, int current_row);

} // namespace manudesk
