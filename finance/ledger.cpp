#include "finance/ledger.h"

#include "core/typed_values.h"
#include "core/app_state.h"
#include "core/db.h"

#include <QRegularExpression>
#include <QSet>

namespace manudesk {

namespace {

const QString kMx = QStringLiteral("MX");

QString err_text(const Sql &q)
{
    return q.error_text();
}

void set_error(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

void set_ok(bool *ok, bool value)
{
    if (ok)
        *ok = value;
}

// The digits after the last "MX" of a detail number, empty when none.
QString detail_tail(const QString &number)
{
    const int at = number.lastIndexOf(kMx);
    if (at < 0)
        return {};
    const QString tail = number.mid(at + kMx.size());
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(tail).hasMatch() ? tail : QString();
}

bool insert_entry_row(const QSqlDatabase &db, const QString &key, const LedgerEntry &e, QSqlError *err)
{
    Sql q(db);
    const bool ok = q.exec(
        QStringLiteral("INSERT INTO [财务总账收支表] ([总账编号],[账务责任人],[记账人],[本方联系人],[本方账户],"
                       "[对方联系人],[对方账户],[转账方式],[摘要],[收入],[支出],[发生时间]) "
                       "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
        {key, e.responsible, e.bookkeeper, e.own_contact, e.own_account, e.counterparty, e.counterparty_account,
         e.transfer_method, e.summary, e.income, e.expense, dialect_of(db).bind_date(e.occurred)});
    if (!ok && err)
        *err = q.error();
    return ok;
}

bool insert_detail_row(const QSqlDatabase &db, const QString &entry, const QString &key, const QString &article,
                       double income, double expense, const QString &reason, QSqlError *err)
{
    Sql q(db);
    const bool ok = q.exec(QStringLiteral("INSERT INTO [文稿财务明细表] ([总账编号],[明细编号],[文章编号],[收入],[支出],"
                                          "[转账事由]) VALUES (?,?,?,?,?,?)"),
                           {entry, key, article, income, expense, reason});
    if (!ok && err)
        *err = q.error();
    return ok;
}

// Inserts a detail under the entry: keeps the proposed sequence when it is
// free, else takes the next free number of the entry.
bool insert_detail(const QSqlDatabase &db, const QString &entry, const QString &proposed, const QString &article,
                   double income, double expense, const QString &reason, QString *used, QString *error)
{
    const QString tail = detail_tail(proposed);
    if (!tail.isEmpty()) {
        const QString key = entry + kMx + tail;
        QSqlError err;
        if (insert_detail_row(db, entry, key, article, income, expense, reason, &err)) {
            if (used)
                *used = key;
            return true;
        }
        if (!dialect_of(db).is_unique_violation(err)) {
            set_error(error, user_error_text(err));
            return false;
        }
    }
    const KeyResult r = insert_with_new_key(db, key_formats::ledger_detail(entry),
                                            [&](const QString &key, QSqlError *err) {
                                                return insert_detail_row(db, entry, key, article, income,
                                                                         expense, reason, err);
                                            });
    if (!r.ok) {
        set_error(error, r.message);
        return false;
    }
    if (used)
        *used = r.key;
    return true;
}

// Recomputes each manuscript once, in the order given.
bool settle_all(const QSqlDatabase &db, const QStringList &articles, QString *error,
                const BookingProgress &progress = {})
{
    QSet<QString> done;
    for (int i = 0; i < articles.size(); ++i) {
        const QString &a = articles.at(i);
        if (a.isEmpty() || done.contains(a))
            continue;
        done.insert(a);
        if (progress)
            progress(true, i + 1);
        const Outcome settled = settle_article_money(db, a);
        if (!settled) {
            if (error)
                *error = settled.message;
            return false;
        }
    }
    return true;
}

bool insert_lines(const QSqlDatabase &db, const QString &entry, bool income_side, const QList<DetailLine> &lines,
                  BookingResult *r, QStringList *articles, const BookingProgress &progress = {})
{
    for (const DetailLine &l : lines) {
        if (progress)
            progress(false, int(r->detail_numbers.size()) + 1);
        QString used;
        const double income = income_side ? l.amount : 0.0;
        const double expense = income_side ? 0.0 : l.amount;
        if (!insert_detail(db, entry, l.number, l.article, income, expense, l.reason, &used, &r->message))
            return false;
        r->detail_numbers << used;
        *articles << l.article;
    }
    return true;
}

struct ArticleMoneyRow {
    QString author;
    QString receiver;
    double owed = 0;
    double paid = 0;
};

std::optional<ArticleMoneyRow> read_article_money(const QSqlDatabase &db, const QString &article,
                                                  const MoneyCategory &c, bool *ok, QString *error)
{
    Sql q(db);
    // Column names come from the fixed category table.
    if (!q.exec(QStringLiteral("SELECT [作者姓名],[收稿人],%1,%2 FROM [文章信息表] WHERE [文章编号] = ?")
                    .arg(quote_identifier(c.owed_column), quote_identifier(c.paid_column)),
                {article})) {
        set_ok(ok, false);
        set_error(error, err_text(q));
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    ArticleMoneyRow row;
    row.author = q.value(0).toString();
    row.receiver = q.value(1).toString();
    row.owed = q.value(2).toDouble();
    row.paid = q.value(3).toDouble();
    return row;
}

} // namespace

LedgerState &ledger_state()
{
    static LedgerState state;
    return state;
}

LedgerNotifier &LedgerNotifier::instance()
{
    static LedgerNotifier n;
    return n;
}

QStringList registration_transfer_methods()
{
    return {QStringLiteral("网银转账"), QStringLiteral("银行柜台转账"), QStringLiteral("ATM机转账"),
            QStringLiteral("支付宝转账"), QStringLiteral("微信转账"), QStringLiteral("财付通转账"),
            QStringLiteral("现金支付"), QStringLiteral("淘宝店转账"), QStringLiteral("QQ钱包转账"),
            QStringLiteral("其他方式转账")};
}

QStringList entry_editor_transfer_methods()
{
    return {QStringLiteral("网银转账"), QStringLiteral("银行柜台转账"), QStringLiteral("ATM机转账"),
            QStringLiteral("支付宝转账"), QStringLiteral("微信转账"), QStringLiteral("财付通转账"),
            QStringLiteral("现金支付"), QStringLiteral("淘宝店转账"), QStringLiteral("手机银行转账"),
            QStringLiteral("QQ钱宝支付"), QStringLiteral("其他方式转账")};
}

QStringList ledger_reasons()
{
    return {QStringLiteral("版面费"), QStringLiteral("代写费"), QStringLiteral("代写代发费"),
            QStringLiteral("中介费"), QStringLiteral("转让费"), QStringLiteral("邮递费"),
            QStringLiteral("交通费"), QStringLiteral("加班补贴费"), QStringLiteral("劳务费"),
            QStringLiteral("印刷费"), QStringLiteral("退款"), QStringLiteral("员工提成"),
            QStringLiteral("其他费")};
}

QStringList detail_editor_reasons()
{
    QStringList r = ledger_reasons();
    r.removeAll(QStringLiteral("退款"));
    return r;
}

KeyResult propose_ledger_entry_number(const QSqlDatabase &db, const QDate &today)
{
    return next_key(db, key_formats::ledger_entry(), today);
}

KeyResult propose_detail_number(const QSqlDatabase &db, const QString &entry_number)
{
    return next_key(db, key_formats::ledger_detail(entry_number));
}

QString next_grid_detail_number(const QString &entry_number, const QString &last_number)
{
    const QString stem = entry_number + kMx;
    qint64 n = 0;
    if (!last_number.isEmpty() && last_number.startsWith(stem)) {
        bool ok = false;
        const qint64 v = last_number.mid(stem.size()).toLongLong(&ok);
        if (ok)
            n = v;
    }
    return next_padded_number(stem, 3, n);
}

QString renumbered_detail_number(const QString &entry_number, int index)
{
    return next_padded_number(entry_number + kMx, 2, index - 1);
}

QString ledger_date_text(const QDateTime &value)
{
    return format_date_text(value, false);
}

QDateTime parse_ledger_date(const QString &text)
{
    return read_typed_date(text).value;
}

std::optional<LedgerEntry> load_entry(const QSqlDatabase &db, const QString &number, bool *ok, QString *error)
{
    set_ok(ok, true);
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT [总账编号],[账务责任人],[记账人],[本方联系人],[本方账户],[对方联系人],[对方账户],"
                               "[转账方式],[摘要],[收入],[支出],[发生时间] FROM [财务总账收支表] WHERE [总账编号] = ?"),
                {number})) {
        set_ok(ok, false);
        set_error(error, err_text(q));
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    LedgerEntry e;
    e.number = q.value(0).toString();
    e.responsible = q.value(1).toString();
    e.bookkeeper = q.value(2).toString();
    e.own_contact = q.value(3).toString();
    e.own_account = q.value(4).toString();
    e.counterparty = q.value(5).toString();
    e.counterparty_account = q.value(6).toString();
    e.transfer_method = q.value(7).toString();
    e.summary = q.value(8).toString();
    e.income = q.value(9).toDouble();
    e.expense = q.value(10).toDouble();
    e.occurred = read_date(q.value(11));
    return e;
}

std::optional<StoredDetail> load_detail(const QSqlDatabase &db, const QString &number, bool *ok, QString *error)
{
    set_ok(ok, true);
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT [总账编号],[明细编号],[文章编号],[收入],[支出],[转账事由] FROM [文稿财务明细表] "
                               "WHERE [明细编号] = ?"),
                {number})) {
        set_ok(ok, false);
        set_error(error, err_text(q));
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    StoredDetail d;
    d.entry = q.value(0).toString();
    d.number = q.value(1).toString();
    d.article = q.value(2).toString();
    d.income = q.value(3).toDouble();
    d.expense = q.value(4).toDouble();
    d.reason = q.value(5).toString();
    return d;
}

DetailSums entry_detail_sums(const QSqlDatabase &db, const QString &entry_number, bool *ok, QString *error)
{
    set_ok(ok, true);
    DetailSums s;
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT COALESCE(SUM([收入]),0), COALESCE(SUM([支出]),0) FROM [文稿财务明细表] "
                               "WHERE [总账编号] = ?"),
                {entry_number})) {
        set_ok(ok, false);
        set_error(error, err_text(q));
        return s;
    }
    if (q.next()) {
        s.income = q.value(0).toDouble();
        s.expense = q.value(1).toDouble();
    }
    return s;
}

QList<DetailLine> load_entry_lines(const QSqlDatabase &db, const QString &entry_number, bool income_side, bool *ok,
                                   QString *error)
{
    set_ok(ok, true);
    QList<DetailLine> out;
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT d.[明细编号], d.[文章编号], a.[作者姓名], a.[收稿人], d.[收入], d.[支出], d.[转账事由] "
                               "FROM [文稿财务明细表] d LEFT JOIN [文章信息表] a ON a.[文章编号] = d.[文章编号] "
                               "WHERE d.[总账编号] = ? ORDER BY d.[明细编号]"),
                {entry_number})) {
        set_ok(ok, false);
        set_error(error, err_text(q));
        return out;
    }
    while (q.next()) {
        DetailLine l;
        l.number = q.value(0).toString();
        l.article = q.value(1).toString();
        l.author = q.value(2).toString();
        l.receiver = q.value(3).toString();
        l.amount = income_side ? q.value(4).toDouble() : q.value(5).toDouble();
        l.reason = q.value(6).toString();
        out << l;
    }
    return out;
}

QList<DetailLine> registration_lines(const QSqlDatabase &db, const QString &entry_number, const QStringList &articles,
                                     MoneyKind kind, bool *ok, QString *error)
{
    return picked_lines(db, entry_number, QString(), articles, kind, money_category(kind).income, ok, error);
}

QList<DetailLine> picked_lines(const QSqlDatabase &db, const QString &entry_number, const QString &last_number,
                               const QStringList &articles, MoneyKind kind, bool income_side, bool *ok,
                               QString *error)
{
    set_ok(ok, true);
    QList<DetailLine> out;
    const MoneyCategory &c = money_category(income_side ? MoneyKind::Receipt : kind);
    const QString reason = money_category(kind).reason;
    QString last = last_number;
    // A manuscript is booked once per entry: a second line would book its
    // whole open amount again.
    for (const QString &a : fresh_articles(articles, {})) {
        bool read_ok = true;
        const auto row = read_article_money(db, a, c, &read_ok, error);
        if (!read_ok) {
            set_ok(ok, false);
            return out;
        }
        if (!row)
            continue;   // gone since it was ticked: nothing to book for it
        DetailLine l;
        l.number = next_grid_detail_number(entry_number, last);
        last = l.number;
        l.article = a;
        l.author = row->author;
        l.receiver = row->receiver;
        l.amount = row->owed - row->paid;
        l.reason = reason;
        out << l;
    }
    return out;
}

QStringList fresh_articles(const QStringList &picked, const QStringList &present, QStringList *skipped)
{
    QSet<QString> seen(present.begin(), present.end());
    QStringList out;
    for (const QString &a : picked) {
        if (seen.contains(a)) {
            if (skipped && !skipped->contains(a))
                *skipped << a;
            continue;
        }
        seen.insert(a);
        out << a;
    }
    return out;
}

QString skipped_articles_notice(const QStringList &skipped)
{
    return QStringLiteral("以下文稿已在明细账列表中，未重复添加：\n") + skipped.join(QStringLiteral("、"));
}

QStringList responsible_items(const QSqlDatabase &db)
{
    QStringList out{QStringLiteral("admin【admin】")};
    Sql q(db);
    if (q.exec(QStringLiteral("SELECT [编号],[姓名] FROM [员工信息表]"))) {
        while (q.next())
            out << q.value(0).toString() + QStringLiteral("【") + q.value(1).toString() + QStringLiteral("】");
    }
    return out;
}

QStringList entry_column_values(const QSqlDatabase &db, const QString &column)
{
    static const QStringList allowed = {QStringLiteral("本方联系人"), QStringLiteral("本方账户"),
                                        QStringLiteral("对方联系人"), QStringLiteral("对方账户")};
    QStringList out;
    if (!allowed.contains(column))
        return out;
    const QString c = quote_identifier(column);
    Sql q(db);
    if (q.exec(QStringLiteral("SELECT %1 FROM [财务总账收支表] GROUP BY %1 ORDER BY %1").arg(c))) {
        while (q.next())
            out << q.value(0).toString();
    }
    return out;
}

QStringList counterparty_accounts(const QSqlDatabase &db)
{
    QStringList &cache = app_state().counterparty_account_cache;
    if (cache.size() > 5)
        return cache;
    cache = entry_column_values(db, QStringLiteral("对方账户"));
    return cache;
}

void remember_counterparty_account(const QString &account)
{
    QStringList &cache = app_state().counterparty_account_cache;
    for (const QString &c : cache) {
        if (c.contains(account))
            return;
    }
    cache << account;
}

QString recall_counterparty_account(const QSqlDatabase &db, const QString &counterparty)
{
    return query_scalar(db,
                        dialect_of(db).first_row(QStringLiteral("SELECT [对方账户] FROM [财务总账收支表] WHERE [对方联系人] = ? "
                                                                "ORDER BY [总账ID] DESC")),
                        {counterparty})
        .toString();
}

SaveCheck check_registration_save(double income, double expense, const QString &responsible,
                                  const QString &counterparty, double detail_total)
{
    const bool is_income = income > kMoneyTolerance;
    if (!is_income && !(expense > kMoneyTolerance))
        return {SaveCheck::Refuse, QStringLiteral("请填写收入或支出金额！单位为【元】")};
    if (responsible.isEmpty() || counterparty.isEmpty())
        return {SaveCheck::Refuse, QStringLiteral("请填写收支责任人和对方户名！")};
    if (is_income) {
        if (std::abs(detail_total - income) > kMoneyTolerance)
            return {SaveCheck::Refuse, QStringLiteral("当前总账收入金额与明细账收入合计不一致，请修改！")};
        return {};
    }
    if (detail_total - expense > kMoneyTolerance)
        return {SaveCheck::Refuse, QStringLiteral("明细账支出合计不能大于总账支出金额！")};
    if (expense - detail_total > kMoneyTolerance)
        return {SaveCheck::Ask, QStringLiteral("当前明细账支出合计尚小于总账支出金额，确定要先保存么？")};
    return {};
}

SaveCheck check_entry_editor_save(bool income_side, double amount, const QString &responsible,
                                  const QString &counterparty, double detail_total)
{
    if (!(amount > kMoneyTolerance))
        return {SaveCheck::Refuse, income_side ? QStringLiteral("收入金额应当大于0！单位为【元】")
                                               : QStringLiteral("支出金额应当大于0！单位为【元】")};
    if (responsible.isEmpty() || counterparty.isEmpty())
        return {SaveCheck::Refuse, QStringLiteral("请填写财务责任人和对方联系人！")};
    if (income_side) {
        if (detail_total - amount > kMoneyTolerance)
            return {SaveCheck::Refuse, QStringLiteral("明细合计值不能大于总账收入金额，请核对！")};
        if (amount - detail_total > kMoneyTolerance)
            return {SaveCheck::Ask,
                    QStringLiteral("明细合计值 小于 总账收入金额，是否存在不需要记录明细的账目？如果是，点【确认】继续保存，"
                                   "如果需要修改调整，请点【取消】！")};
        return {};
    }
    if (detail_total - amount > kMoneyTolerance)
        return {SaveCheck::Refuse, QStringLiteral("明细账支出合计不能大于总账支出金额！")};
    if (amount - detail_total > kMoneyTolerance)
        return {SaveCheck::Ask,
                QStringLiteral("当前明细账支出合计小于总账支出金额，请核实明细是否正确。如果不需要添加明细，或总账中包含了不需明细的"
                               "费用，点【确认】直接保存，如需要修改调整，点【取消】返回。")};
    return {};
}

BookingResult book_ledger_entry(const QSqlDatabase &db, const LedgerEntry &entry, const QList<DetailLine> &lines,
                                const BookingProgress &progress)
{
    BookingResult r;
    if (!entry.occurred.isValid()) {
        r.message = ledger_texts::kBadDate;
        return r;
    }
    const bool income_side = entry.income > kMoneyTolerance;
    Transaction tx(db);
    QString entry_key;
    const KeyResult k = insert_with_new_key(db, key_formats::ledger_entry(),
                                            [&](const QString &key, QSqlError *err) {
                                                return insert_entry_row(db, key, entry, err);
                                            });
    if (!k.ok) {
        r.message = k.message;
        return r;
    }
    r.entry_number = k.key;
    QStringList articles;
    if (!insert_lines(db, k.key, income_side, lines, &r, &articles, progress))
        return r;
    if (!settle_all(db, articles, &r.message, progress))
        return r;
    if (!tx.commit(&r.message)) {
        r.detail_numbers.clear();
        return r;
    }
    r.ok = true;
    return r;
}

BookingResult update_ledger_entry(const QSqlDatabase &db, const LedgerEntry &entry, const QList<DetailLine> &new_lines,
                                  const BookingProgress &progress)
{
    BookingResult r;
    if (!entry.occurred.isValid()) {
        r.message = ledger_texts::kBadDate;
        return r;
    }
    const bool income_side = entry.income > kMoneyTolerance;
    Transaction tx(db);
    Sql q(db);
    if (!q.exec(QStringLiteral("UPDATE [财务总账收支表] SET [账务责任人]=?,[记账人]=?,[本方联系人]=?,[本方账户]=?,"
                               "[对方联系人]=?,[对方账户]=?,[转账方式]=?,[收入]=?,[支出]=?,[发生时间]=?,[摘要]=? "
                               "WHERE [总账编号] = ?"),
                {entry.responsible, entry.bookkeeper, entry.own_contact, entry.own_account, entry.counterparty,
                 entry.counterparty_account, entry.transfer_method, entry.income, entry.expense,
                 dialect_of(db).bind_date(entry.occurred), entry.summary, entry.number})) {
        r.message = q.error_text();
        return r;
    }
    if (q.rows_affected() == 0) {
        r.message = QStringLiteral("该总账记录已不存在，无法保存！");
        return r;
    }
    r.entry_number = entry.number;
    QStringList articles;
    if (!insert_lines(db, entry.number, income_side, new_lines, &r, &articles, progress))
        return r;
    if (!settle_all(db, articles, &r.message, progress))
        return r;
    if (!tx.commit(&r.message)) {
        r.detail_numbers.clear();
        return r;
    }
    r.ok = true;
    return r;
}

bool delete_ledger_detail(const QSqlDatabase &db, const QString &detail_number, QString *article, QString *error,
                          std::optional<double> entry_amount)
{
    Transaction tx(db);
    bool ok = true;
    const auto d = load_detail(db, detail_number, &ok, error);
    if (!ok)
        return false;
    if (!d) {
        set_error(error, QStringLiteral("当前没有数据可删除！"));
        return false;
    }
    if (!exec_sql(db, QStringLiteral("DELETE FROM [文稿财务明细表] WHERE [明细编号] = ?"), {detail_number}, error))
        return false;
    if (entry_amount) {
        const QString sql = d->income > kMoneyTolerance
            ? QStringLiteral("UPDATE [财务总账收支表] SET [收入] = ? WHERE [总账编号] = ?")
            : QStringLiteral("UPDATE [财务总账收支表] SET [支出] = ? WHERE [总账编号] = ?");
        if (!exec_sql(db, sql, {*entry_amount, d->entry}, error))
            return false;
    }
    if (!settle_all(db, {d->article}, error))
        return false;
    if (!tx.commit(error))
        return false;
    if (article)
        *article = d->article;
    return true;
}

DetailDeletePlan plan_detail_delete(const QSqlDatabase &db, const QString &detail_number)
{
    DetailDeletePlan p;
    bool ok = true;
    const auto d = load_detail(db, detail_number, &ok, &p.message);
    if (!ok)
        return p;
    if (!d) {
        p.message = QStringLiteral("当前没有数据可删除！");
        return p;
    }
    p.detail = *d;
    p.income_side = d->income > kMoneyTolerance;
    const auto e = load_entry(db, d->entry, &ok, &p.message);
    if (!ok)
        return p;
    const DetailSums sums = entry_detail_sums(db, d->entry, &ok, &p.message);
    if (!ok)
        return p;
    p.question = QStringLiteral("删除本记录后，将不可恢复。\r\n确定要删除当前选中的数据么？\r\n明细账：%1（总账：%2，文章编号：%3，金额：%4元）")
                     .arg(d->number, d->entry, d->article,
                          money_text(p.income_side ? d->income : d->expense));
    if (e) {
        p.old_amount = p.income_side ? e->income : e->expense;
        const double old_sum = p.income_side ? sums.income : sums.expense;
        const double own = p.income_side ? d->income : d->expense;
        const double after = entry_amount_after(p.old_amount, old_sum, old_sum - own);
        if (!money_is_zero(after - p.old_amount)) {
            p.new_amount = after;
            p.question += QStringLiteral("\r\n") + entry_amount_question(p.income_side, p.old_amount, after);
        }
    }
    p.ok = true;
    return p;
}

bool run_detail_delete(const QSqlDatabase &db, const DetailDeletePlan &plan, QString *error)
{
    return delete_ledger_detail(db, plan.detail.number, nullptr, error, plan.new_amount);
}

bool delete_ledger_entry(const QSqlDatabase &db, const QString &entry_number, QStringList *articles, QString *error)
{
    Transaction tx(db);
    QStringList list;
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT [文章编号] FROM [文稿财务明细表] WHERE [总账编号] = ? ORDER BY [明细编号]"),
                {entry_number})) {
        set_error(error, q.error_text());
        return false;
    }
    while (q.next())
        list << q.value(0).toString();
    if (!exec_sql(db, QStringLiteral("DELETE FROM [文稿财务明细表] WHERE [总账编号] = ?"), {entry_number}, error))
        return false;
    if (!exec_sql(db, QStringLiteral("DELETE FROM [财务总账收支表] WHERE [总账编号] = ?"), {entry_number}, error))
        return false;
    if (!settle_all(db, list, error))
        return false;
    if (!tx.commit(error))
        return false;
    if (articles)
        *articles = list;
    return true;
}

SaveCheck check_detail_save(const DetailEdit &e, const DetailSums &stored)
{
    const bool income = e.income > kMoneyTolerance;
    const bool expense = e.expense > kMoneyTolerance;
    if (!income && !expense)
        return {SaveCheck::Refuse, detail_texts::kNoAmount};
    if (income && expense)
        return {SaveCheck::Refuse, detail_texts::kBoth};
    if (e.article.isEmpty())
        return {SaveCheck::Refuse, detail_texts::kNoArticle};
    if (e.reason.isEmpty())
        return {SaveCheck::Refuse, detail_texts::kNoReason};
    if (!e.modify) {
        if (e.entry_expense - (e.expense + stored.expense) < -kMoneyTolerance)
            return {SaveCheck::Refuse, detail_texts::kExpenseOver};
        if (e.entry_income - (e.income + stored.income) < -kMoneyTolerance)
            return {SaveCheck::Refuse, detail_texts::kIncomeOver};
    }
    return {};
}

double entry_amount_after(double entry_amount, double old_sum, double new_sum)
{
    if (money_is_zero(entry_amount - old_sum) || new_sum - entry_amount > kMoneyTolerance)
        return new_sum;
    return entry_amount;
}

QString entry_amount_question(bool income_side, double old_amount, double new_amount)
{
    return QStringLiteral("总账%1金额将由【%2】元改为【%3】元，确定要修改总账金额么？")
        .arg(income_side ? QStringLiteral("收入") : QStringLiteral("支出"), money_text(old_amount),
             money_text(new_amount));
}

double coupled_entry_amount(double entry_amount, double stored_sum, double typed, double stored_own)
{
    return entry_amount_after(entry_amount, stored_sum, stored_sum + typed - stored_own);
}

DetailSaveResult save_ledger_detail(const QSqlDatabase &db, const DetailEdit &e)
{
    DetailSaveResult r;
    Transaction tx(db);
    QStringList to_settle{e.article};
    if (e.modify) {
        bool ok = true;
        const auto before = load_detail(db, e.detail_number, &ok, &r.message);
        if (!ok)
            return r;
        if (!before) {
            r.message = detail_texts::kDetailGone;
            return r;
        }
        if (!exec_sql(db,
                      QStringLiteral("UPDATE [文稿财务明细表] SET [文章编号]=?,[转账事由]=?,[收入]=?,[支出]=? "
                                     "WHERE [明细编号] = ?"),
                      {e.article, e.reason, e.income, e.expense, e.detail_number}, &r.message))
            return r;
        // A detail moved to another manuscript no longer counts for the old one.
        to_settle << before->article;
        r.detail_number = e.detail_number;
    } else {
        if (!insert_detail(db, e.entry_number, e.detail_number, e.article, e.income, e.expense, e.reason,
                           &r.detail_number, &r.message))
            return r;
    }
    if (e.entry_income > kMoneyTolerance
        && !exec_sql(db, QStringLiteral("UPDATE [财务总账收支表] SET [收入] = ? WHERE [总账编号] = ?"),
                     {e.entry_income, e.entry_number}, &r.message))
        return r;
    if (e.entry_expense > kMoneyTolerance
        && !exec_sql(db, QStringLiteral("UPDATE [财务总账收支表] SET [支出] = ? WHERE [总账编号] = ?"),
                     {e.entry_expense, e.entry_number}, &r.message))
        return r;
    if (!settle_all(db, to_settle, &r.message))
        return r;
    if (!tx.commit(&r.message))
        return r;
    r.ok = true;
    return r;
}

} // namespace manudesk
