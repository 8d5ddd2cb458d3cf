#pragma once
// Partner journals: the record the editor writes, the browser's filters,
// its price panel and quotation tabs, deleting and clearing journals.

#include "engine/app_state.h"
#include "engine/columns.h"
#include "engine/delete_plan.h"
#include "engine/edit_model.h"
#include "engine/keys.h"
#include "engine/list_query.h"
#include "engine/rows.h"
#include "partners/records.h"

#include <QByteArray>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace manudesk {

struct AppState;
class GridRows;

inline const QString kJournalTable = QStringLiteral("合作期刊信息表");

// The edited text columns of a journal, in the order of the record.
const QStringList &journal_text_columns();

struct JournalRecord {
    QString number;
    QHash<QString, QString> texts; // by column name
    int pages = 0;                 // 单期页数
    double agent_price = 0;        // 本级对代理价
    double author_price = 0;       // 本级对作者价
    bool invoice = false;          // 是否开具发票
    bool certificate = false;      // 是否配发证书
    QByteArray picture;            // 期刊图片
    QByteArray seal;               // 期刊公章
};

// The stored columns of a journal (期刊编号 first).
const Columns<JournalRecord> &journal_record_columns();

KeyResult propose_journal_number(const QSqlDatabase &db);
Fetched<JournalRecord> load_journal(const QSqlDatabase &db, const QString &number);

// The columns the editor changes (every stored column but 期刊编号).
QStringList journal_edit_columns();
// The editor's record: a change is merged column by column (engine/edit_model.h).
EditModel journal_edit_model();

// A new journal under a new number (retried on a clash); an empty picture
// is left out. Refuses an empty name.
RecordSave add_journal(const QSqlDatabase &db, const RowValues &values);
RecordSave add_journal(const QSqlDatabase &db, const JournalRecord &record);

// Deletes the journals with their quotations, payment accounts, indexing
// platforms and staff own prices, all in one transaction.
Outcome delete_journals(const QSqlDatabase &db, const QStringList &numbers);
// A journal a list showed is told from a later one of its number by its
// 期刊ID (or, without it, its name); its dependants go with it.
DeleteTable journal_delete_table();
// Empties the journal table and the tables keyed by journal numbers.
Outcome clear_journals(const QSqlDatabase &db);

// --- browser ---
ListSource journal_list_source();
const QStringList &journal_default_columns();
QStringList journal_search_fields();
QStringList journal_sort_fields();
const QStringList &journal_price_items();
// The items a user may search by: a hidden 本级… price is left out.
QStringList user_journal_price_items(const AppState &state = app_state());
inline const QString kAllCategories = QStringLiteral("全部类别");
inline const QString kAllLevels = QStringLiteral("全部级别");

struct PriceRange : Outcome {
    double low = 0;
    double high = 0;
};
PriceRange check_price_range(const QString &low, const QString &high);

SqlPart journal_category_condition(const QString &category);
SqlPart journal_level_condition(const QString &level);
// The price items "本级…" are journal columns; "编辑…" filter on the
// signed-in user's own prices for the journal (for the administrator, who has
// none, on the journal's own prices).
SqlPart journal_price_condition(const QString &item, double low, double high, const QString &user_number);

QStringList journal_levels(const QSqlDatabase &db);
QStringList journal_categories(const QSqlDatabase &db);

struct JournalPricePanel {
    QString author_price;
    QString agent_price;
    QString note;
    QString platforms;
};
JournalPricePanel journal_price_panel(const QSqlDatabase &db, const QString &number, const AppState &state);
// Tab 0: the journal's contact quotations; tab 1: the staff members' own prices.
Outcome load_journal_quotation_tab(const QSqlDatabase &db, const QString &number, int tab, GridRows *model);

// The card's contact persons: each name followed by "，", the last read first.
QString journal_contact_names(const QSqlDatabase &db, const QString &number);

} // namespace manudesk
