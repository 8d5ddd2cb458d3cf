/*
 * Keeps the session in one AppState shared by the whole process and answers from it what the user
 * may do and see. Rights are looked up by column name; the administrator passes the rights checks
 * without a lookup and has no hidden columns, while anyone else must be signed in to hold a right.
 * The remaining functions serve fixed column lists, built once on first use, and the SELECT lists
 * made from them.
 */
#include "engine/app_state.h"

namespace manudesk {

namespace {
const QString kAdmin = QStringLiteral("admin");
}

const QStringList &UserRights::column_names()
{
    // The order must match the fields array in right_slot(), which pairs the two by index.
    static const QStringList names = {
        QStringLiteral("系统管理"), QStringLiteral("客户管理"),  QStringLiteral("期刊管理"), QStringLiteral("写手管理"),
        QStringLiteral("财务管理"), QStringLiteral("作者管理"),  QStringLiteral("代理管理"), QStringLiteral("收稿登记"),
        QStringLiteral("代写管理"), QStringLiteral("审稿管理"),  QStringLiteral("出刊管理"), QStringLiteral("文稿转让"),
        QStringLiteral("总览文稿"), QStringLiteral("查看出手价")};
    return names;
}

namespace {
bool *right_slot(UserRights &r, const QString &column)
{
    // Fourteen pointers for fourteen names. A name added or moved in only one of the lists would
    // make a right read and write the wrong field, or index past the end.
    bool *fields[] = {&r.系统管理, &r.客户管理, &r.期刊管理, &r.写手管理, &r.财务管理, &r.作者管理, &r.代理管理,
                      &r.收稿登记, &r.代写管理, &r.审稿管理, &r.出刊管理, &r.文稿转让, &r.总览文稿, &r.查看出手价};
    const int i = UserRights::column_names().indexOf(column);
    return i < 0 ? nullptr : fields[i];
}
} // namespace

bool UserRights::get(const QString &column) const
{
    // The const_cast only lets get() share the lookup with set(); nothing is written through the
    // pointer. An unknown column counts as a right not held.
    bool *slot = right_slot(const_cast<UserRights &>(*this), column);
    return slot && *slot;
}

bool UserRights::set(const QString &column, bool value)
{
    bool *slot = right_slot(*this, column);
    // An unknown column changes nothing and is reported as false.
    if (!slot)
        return false;
    *slot = value;
    return true;
}

bool AppState::is_admin() const
{
    // The number alone is not enough: without signed_in, a number left in the state gives no
    // administrator rights.
    return signed_in && current_user_number == kAdmin;
}

bool AppState::has_right(const QString &right_column) const
{
    return is_admin() || (signed_in && user_rights.get(right_column));
}

bool AppState::sees_all_articles() const
{
    return is_admin() || (signed_in && user_rights.总览文稿);
}

QString AppState::receiver_text() const
{
    return current_user_number + QLatin1Char('-') + current_user_name;
}

QStringList AppState::hidden_columns() const
{
    QStringList out;
    if (is_admin())
        return out;
    // Accepts names with or without brackets and drops empty entries: "[作者姓名], 联系电话,,[]" gives
    // 作者姓名 and 联系电话.
    for (QString item : hidden_article_columns.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        item = item.trimmed();
        if (item.startsWith(QLatin1Char('[')) && item.endsWith(QLatin1Char(']')))
            item = item.mid(1, item.size() - 2);
        if (!item.isEmpty())
            out << item;
    }
    return out;
}

bool AppState::is_column_hidden(const QString &column) const
{
    // Parses the stored text anew on each call, so a loop over many columns does better to fetch
    // hidden_columns() once.
    return hidden_columns().contains(column);
}

// Overwrites the object in place, so references obtained from app_state() stay valid and see the
// defaults.
void AppState::reset()
{
    *this = AppState();
}

AppState &app_state()
{
    // Created on the first call; every caller gets a reference to this same object, so a change
    // made through one is seen by all.
    static AppState state;
    return state;
}

const QStringList &article_columns()
{
    // The literals join into one string before the split, so each line but the last must end with
    // a comma; otherwise two names would fuse into one.
    static const QStringList cols =
        QStringLiteral("文章ID,文章编号,作者姓名,推荐人,文章标题,文档名称,后缀名,所属省份,所属市县,作者单位,"
                       "邮政编码,作者通联,寄刊地址,收刊人,联系电话,收稿人,合作类型,登记时间,总字符数,版费计价单位,"
                       "版费计价数量,版费单价,版费合计,代写计费类别,代写计价单位,代写计价数量,代写单价,代写费合计,"
                       "其他应收费,应收款合计,优惠金额,实收款合计,应交代写费,应交版面费,应退款额,应付员工提成,"
                       "其他应付款,实付员工提成,应交款合计,实交版面费,实交代写费,实退款额,其他实付款,支出合计,"
                       "文章利润,代写稿人,代写开始时间,代写完成时间,代写稿交作者时间,发表刊物,期刊联系人,送审时间,"
                       "审稿人,审结时间,审稿结果,审稿意见,安排刊期,安排页码,出刊时间,财务收入状态,财务支出状态,"
                       "提成支付状态,经费说明,转让时间,转让对象,转让说明,处理情况,文章备注")
            .split(QLatin1Char(','));
    return cols;
}

namespace {
QString bracketed_list(const QStringList &cols, const QString &table)
{
    QStringList out;
    for (int i = 0; i < cols.size(); ++i) {
        // Only the second column, the number in both lists, carries its table name:
        // [文章ID],[文章信息表].[文章编号],[作者姓名] and so on. That keeps it unambiguous in a join with a table
        // that has a column of the same name. The choice goes by position, so the number must stay
        // second.
        if (i == 1)
            out << QStringLiteral("[%1].[%2]").arg(table, cols[i]);
        else
            out << QStringLiteral("[%1]").arg(cols[i]);
    }
    return out.join(QLatin1Char(','));
}
} // namespace

QString article_list_columns()
{
    return bracketed_list(article_columns(), QStringLiteral("文章信息表"));
}

const QStringList &journal_columns()
{
    static const QStringList cols =
        QStringLiteral("期刊ID,期刊编号,期刊名称,主管单位,主办单位,国内刊号,国际刊号,邮发代号,期刊荣誉,期刊类别,"
                       "期刊级别,发行周期,主要栏目,单期页数,收稿范围,版数要求,字数要求,对稿件内容要求,对作者职称要求,"
                       "对作者学历要求,对作者单位要求,计价标准,收款方式,本级对代理价,本级对作者价,确定用稿方式,"
                       "是否开具发票,发票费用,是否配发证书,证书费用,期刊联系人,联系电话,联系QQ,联系邮箱,其他联系方式,"
                       "当前刊期,期刊备注")
            .split(QLatin1Char(','));
    return cols;
}

QString journal_list_columns()
{
    return bracketed_list(journal_columns(), QStringLiteral("合作期刊信息表"));
}

const QStringList &money_total_columns()
{
    // Not a subset of article_columns(): 收入 and 支出, for example, are missing there.
    static const QStringList cols =
        QStringLiteral("版费合计,代写费合计,其他应收费,优惠金额,应收款,应收款合计,实收款,实收款合计,应交款,应交款合计,"
                       "支出合计,应交版面费,实交版面费,应交代写费,实交代写费,应付员工提成,实付员工提成,文章利润,"
                       "其他应收款,收入,支出,其他应付款,其他实付款")
            .split(QLatin1Char(','));
    return cols;
}

const QStringList &search_field_names()
{
    // Each of these names also stands in article_columns(), so a renamed column must be changed in
    // both lists.
    static const QStringList cols =
        QStringLiteral("文章编号,作者姓名,推荐人,文章标题,所属省份,所属市县,作者单位,作者通联,寄刊地址,收刊人,联系电话,"
                       "收稿人,合作类型,代写稿人,发表刊物,期刊联系人,审稿人,审稿结果,审稿意见,安排刊期,财务收入状态,"
                       "财务支出状态,提成支付状态,经费说明,文章备注")
            .split(QLatin1Char(','));
    return cols;
}

} // namespace manudesk
