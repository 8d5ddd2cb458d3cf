#include "engine/rights.h"

#include "engine/money.h"

namespace manudesk {

namespace {
QList<CommandRule> build_rules()
{
    using T = RightTest;
    const QString only_admin = QStringLiteral("对不起，只有系统管理员admin有此权限！");
    const QString admin_operation = QStringLiteral("只有管理员admin具有此操作权限！");
    const QString admin_feature = QStringLiteral("只有管理员有权操作此功能！");

    QList<CommandRule> rules = {
        {cmd::数据备份, T::Admin, {}, only_admin},
        {cmd::数据恢复, T::Admin, {}, only_admin},
        {cmd::系统初始化, T::Admin, {}, only_admin},
        {cmd::文稿员工提成规则设置, T::Admin, {}, only_admin},
        {cmd::员工授权管理, T::Admin, {}, QStringLiteral("只有系统管理员admin有此操作权限！")},
        {cmd::文稿总览,
         T::AdminOrRight,
         {QStringLiteral("总览文稿")},
         QStringLiteral("对不起，只有系统管理员admin或有文稿总览权的人有此操作权限！")},
        {cmd::系统配置管理, T::Admin, {}, admin_operation},
        {cmd::快递单打印配置, T::Admin, {}, admin_operation},
        {cmd::从excel导入期刊信息, T::Admin, {}, admin_operation},
        {cmd::利润统计分析, T::Admin, {}, admin_feature},
        {cmd::上传文档管理, T::Admin, {}, admin_feature},
        {cmd::财务登记, T::AdminOrRight, {QStringLiteral("财务管理")}, kNoModuleRight},
        {cmd::财务清算,
         T::AdminOrRight,
         {QStringLiteral("总览文稿"), QStringLiteral("财务管理")},
         QStringLiteral("此操作需管理员身份，如果不是管理员，需获得文稿总览权或财务管理权，请联系管理员授权！")},
        {cmd::删除当前选择数据, T::Admin, {}, only_admin},
        {cmd::期刊信息维护, T::Admin, {}, QStringLiteral("只有管理员有此操作权限！")},
        {cmd::员工自定价, T::StaffOnly, {}, QStringLiteral("只有员工可操作此项！")},
        {cmd::清空期刊信息, T::Admin, {}, QStringLiteral("只有admin用户有此权限！")},
        {cmd::从EXCEL导入作者, T::Admin, {}, admin_operation},
    };
    // The module picture buttons test the right of the same name.
    for (const QString &module : {cmd::期刊管理, cmd::写手管理, cmd::收稿登记, cmd::代写管理, cmd::审稿管理,
                                  cmd::出刊管理, cmd::作者管理, cmd::财务管理, cmd::代理管理})
        rules.append({module, T::AdminOrRight, {module}, kNoModuleRight});
    return rules;
}
} // namespace

const QList<CommandRule> &command_rules()
{
    static const QList<CommandRule> rules = build_rules();
    return rules;
}

CommandRule command_rule(const QString &command)
{
    for (const CommandRule &r : command_rules())
        if (r.command == command)
            return r;
    return {command, RightTest::None, {}, {}};
}

bool command_allowed(const AppState &state, const QString &command)
{
    const CommandRule rule = command_rule(command);
    switch (rule.test) {
    case RightTest::None:
        return true;
    case RightTest::Admin:
        return state.is_admin();
    case RightTest::AdminOrRight:
        if (state.is_admin())
            return true;
        for (const QString &right : rule.rights)
            if (state.signed_in && state.user_rights.get(right))
                return true;
        return false;
    case RightTest::StaffOnly:
        return state.signed_in && !state.is_admin();
    }
    return false;
}

bool sees_selling_prices(const AppState &state)
{
    return state.is_admin() || (state.signed_in && state.user_rights.查看出手价);
}

const QStringList &payable_columns()
{
    // The owed figures and what was paid out against them: a paid amount
    // equals the owed one once settled, so it masks with it.
    static const QStringList columns = {
        QStringLiteral("应交款合计"),   QStringLiteral("应交代写费"), QStringLiteral("应交版面费"),
        QStringLiteral("应退款额"),     QStringLiteral("其他应付款"), QStringLiteral("支出合计"),
        QStringLiteral("文章利润"),     QStringLiteral("实交版面费"), QStringLiteral("实交代写费"),
        QStringLiteral("实退款额"),     QStringLiteral("其他实付款"), QStringLiteral("应付员工提成"),
        QStringLiteral("实付员工提成"), QStringLiteral("任务金额"),
    };
    return columns;
}

bool is_payable_column(const QString &column)
{
    return payable_columns().contains(column);
}

namespace {
const QString kDocumentName = QStringLiteral("文档名称");

// A mailing's receiver is the manuscript's, copied when it is registered;
// a writer task's dates are the manuscript's ghost-writing dates.
const QHash<QString, QString> &copied_columns()
{
    static const QHash<QString, QString> copies = {
        {QStringLiteral("收件人"), QStringLiteral("收刊人")},
        {QStringLiteral("收件电话"), QStringLiteral("联系电话")},
        {QStringLiteral("收件地址"), QStringLiteral("寄刊地址")},
        {QStringLiteral("开始时间"), QStringLiteral("代写开始时间")},
        {QStringLiteral("完成时间"), QStringLiteral("代写完成时间")},
    };
    return copies;
}

QString copied_from(const QString &column)
{
    return copied_columns().value(column, column);
}

// 文档名称 is number-journal-author-title: it carries all three.
bool document_name_hidden(const AppState &state)
{
    return state.is_column_hidden(QStringLiteral("作者姓名")) || state.is_column_hidden(QStringLiteral("文章标题"))
        || state.is_column_hidden(QStringLiteral("发表刊物"));
}
} // namespace

bool is_column_masked(const QString &column, const AppState &state)
{
    if (state.is_admin())
        return false;
    if (payable_columns().contains(column) && !sees_selling_prices(state))
        return true;
    if (column == kDocumentName && document_name_hidden(state))
        return true;
    return state.is_column_hidden(copied_from(column));
}

QList<QPair<QString, QVariant>> unmasked_values(const QList<QPair<QString, QVariant>> &values,
                                                const QStringList &must_set, const AppState &state)
{
    // A masked column the user left empty was never his to change: it keeps
    // what is stored. What he entered goes, hidden or not.
    auto entered = [](const QVariant &v) {
        if (!v.isValid() || v.isNull())
            return false;
        switch (v.typeId()) {
        case QMetaType::QString:
            return !v.toString().isEmpty();
        case QMetaType::QDateTime:
            return v.toDateTime().isValid();
        case QMetaType::QDate:
            return v.toDate().isValid();
        default:
            return true;
        }
    };
    QList<QPair<QString, QVariant>> out;
    for (const auto &v : values)
        if (v.first == QStringLiteral("处理情况") || must_set.contains(v.first) || entered(v.second)
            || !is_column_masked(v.first, state))
            out << v;
    return out;
}

QStringList masked_columns(const AppState &state)
{
    QStringList out = state.hidden_columns();
    if (!state.is_admin() && document_name_hidden(state) && !out.contains(kDocumentName))
        out << kDocumentName;
    for (auto it = copied_columns().cbegin(); it != copied_columns().cend(); ++it)
        if (state.is_column_hidden(it.value()) && !out.contains(it.key()))
            out << it.key();
    if (!sees_selling_prices(state))
        for (const QString &c : payable_columns())
            if (!out.contains(c))
                out << c;
    return out;
}

QStringList unmasked_columns(const QStringList &columns, const AppState &state)
{
    const QStringList masked = masked_columns(state);
    QStringList out;
    for (const QString &c : columns)
        if (!masked.contains(c))
            out << c;
    return out;
}

QString mask_of(const QString &column, const AppState &state)
{
    if (!is_column_masked(column, state))
        return {};
    // A hidden column reads "***" even when it is also a payable.
    return state.is_column_hidden(copied_from(column)) || !is_payable_column(column) ? kMaskedText : kPayableMaskText;
}

QString masked_text(const QString &column, const QString &text, const AppState &state)
{
    const QString mask = mask_of(column, state);
    return mask.isEmpty() ? text : mask;
}

QString prefill_text(const QString &column, const QString &text, const AppState &state)
{
    return is_column_masked(column, state) ? QString() : text;
}

bool sees_ledger_payments(const AppState &state)
{
    return sees_selling_prices(state);
}

bool sees_ledger_receipts(const AppState &state)
{
    return !is_column_masked(QStringLiteral("实收款合计"), state);
}

QHash<QString, QString> ledger_amount_masks(const AppState &state)
{
    QHash<QString, QString> out;
    if (!sees_ledger_payments(state))
        out.insert(QStringLiteral("支出"), kPayableMaskText);
    if (!sees_ledger_receipts(state))
        out.insert(QStringLiteral("收入"), mask_of(QStringLiteral("实收款合计"), state));
    return out;
}

QString ledger_side_refusal(bool income_side, const AppState &state)
{
    // A hidden column never refuses a booking: only the right to the
    // payables governs a side.
    if (income_side)
        return {};
    return sees_ledger_payments(state) ? QString() : kNoPaymentRight;
}

QString ledger_side_delete_refusal(bool income_side, const AppState &state)
{
    return ledger_side_refusal(income_side, state).isEmpty() ? QString() : kNoPaymentDeleteRight;
}

QString ledger_balance_shown(double income, double expense, const AppState &state)
{
    const QHash<QString, QString> masks = ledger_amount_masks(state);
    auto shown = [&](const QString &side, double v) { return masks.value(side, money_text(v)); };
    // The balance with one side known gives the other away.
    const QString balance = masks.isEmpty() ? money_text(income - expense)
                                            : masks.value(QStringLiteral("支出"), masks.value(QStringLiteral("收入")));
    return QStringLiteral("总收入") + shown(QStringLiteral("收入"), income) + QStringLiteral("元，总支出")
         + shown(QStringLiteral("支出"), expense) + QStringLiteral("元，结余") + balance + QStringLiteral("元");
}

QHash<QString, QString> column_masks(const QStringList &columns, const AppState &state)
{
    QHash<QString, QString> out;
    for (const QString &c : columns)
        if (const QString mask = mask_of(c, state); !mask.isEmpty())
            out.insert(c, mask);
    return out;
}

} // namespace manudesk
