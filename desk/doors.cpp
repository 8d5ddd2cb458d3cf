/*
 * Carries window arguments through an untyped QVariantMap and records which of its keys are read.
 * A struct's to_map flattens it, and the matching from() rebuilds it through DoorArgs, so both
 * must use the same keys and value types. DoorArgs also notes each key in the innermost frame of a
 * process-wide stack, which begin_arg_reads pushes and end_arg_reads pops. Each begin needs its
 * own end, or later reads land in the wrong frame. The list of door ids is separate and kept by
 * hand.
 */
#include "desk/doors.h"

#include <QList>
#include <QSet>

namespace manudesk {

namespace door {

// Built on the first call, then shared by reference. Nothing ties the list to the header, so an id
// declared there but left out here compiles and is merely absent.
const QStringList &all()
{
    static const QStringList ids = {
        系统配置管理,
        密码修改,
        设置皮肤,
        系统信息,
        备份数据,
        数据恢复,
        系统初始化,
        员工管理,
        FTP账号设置,
        上传文档浏览管理,
        新稿件管理,
        新稿登记,
        新稿件到下一流程,
        文稿信息明细,
        文稿信息修改,
        文章转让登记,
        文稿总览,
        改变稿件状态,
        批量修改字段值,
        作者文章简明列表,
        代写管理,
        文章代写安排,
        批量代写安排,
        文章代写完成登记,
        批量代写完成登记,
        生成代写信息,
        写手管理,
        代写费类别管理,
        审稿管理,
        出刊管理,
        生成核对信息,
        送审登记,
        批量送审,
        审结登记,
        批量审结登记,
        刊期排版登记,
        批量刊期排版登记,
        出刊登记,
        批量出刊登记,
        寄刊登记,
        批量寄刊,
        财务登记,
        财务管理,
        添加修改总账,
        添加修改明细账,
        文稿经费收支明细,
        员工提成规则设置,
        批量文稿提成计算,
        文稿提成设置,
        自定价管理,
        期刊查看管理,
        期刊信息编辑窗,
        期刊详情,
        期刊基础信息配置,
        期刊收录平台,
        期刊联系人管理,
        添加修改期刊联系人,
        期刊联系人详情,
        期刊报价查看,
        期刊报价编辑,
        期刊账号管理,
        添加修改期刊账户,
        作者管理,
        添加或修改作者信息,
        选择作者对话窗,
        代理管理,
        添加修改下级合作人,
        期刊信息报表,
        快递单配置管理,
        打印快递单,
        信封参数设置,
        证书制作和打印,
        生成用稿通知,
        从EXCEL表格导入文章信息,
        从EXCEL表格导入期刊信息,
        从EXCEL表格导入作者信息,
        自定义选择导出文章信息,
        自定义选择导出期刊信息,
        日常征稿统计,
        利润统计分析,
    };
    return ids;
}

} // namespace door

namespace {

// The last element is the innermost open door. The list has no lock, so openers must run and read
// their arguments on one thread.
QList<QSet<QString>> &read_frames()
{
    static QList<QSet<QString>> frames;
    return frames;
}

void note_read(const QString &key)
{
    // With no frame open the key is not recorded, so from() also works outside a begin and end
    // pair.
    if (!read_frames().isEmpty())
        read_frames().last().insert(key);
}

} // namespace

void begin_arg_reads()
{
    read_frames().append(QSet<QString>());
}

QStringList end_arg_reads()
{
    if (read_frames().isEmpty())
        return {};
    // If an outer opener reads 文章编号 and then opens a door whose opener reads 姓名, the first end
    // returns only 姓名 and the second only 文章编号. A key read twice appears once, in no particular
    // order.
    const QSet<QString> read = read_frames().takeLast();
    return QStringList(read.begin(), read.end());
}

QString DoorArgs::text(const QString &key) const
{
    note_read(key);
    return args_.value(key).toString();
}

QStringList DoorArgs::texts(const QString &key) const
{
    note_read(key);
    return args_.value(key).toStringList();
}

int DoorArgs::whole(const QString &key, int fallback) const
{
    note_read(key);
    // The fallback serves only an absent key. With fallback 5, a missing key returns 5, but a
    // present text such as abc does not convert and returns 0.
    return args_.contains(key) ? args_.value(key).toInt() : fallback;
}

bool DoorArgs::flag(const QString &key, bool fallback) const
{
    note_read(key);
    return args_.contains(key) ? args_.value(key).toBool() : fallback;
}

using namespace door::key;

QVariantMap ArticleArgs::to_map() const
{
    return {{文章编号, number}};
}

ArticleArgs ArticleArgs::from(const QVariantMap &args)
{
    return {DoorArgs(args).text(文章编号)};
}

QVariantMap TitledArticleArgs::to_map() const
{
    return {{文章编号, number}, {文章标题, title}};
}

TitledArticleArgs TitledArticleArgs::from(const QVariantMap &args)
{
    const DoorArgs a(args);
    // Values reach the fields by position. Both are strings, so reordering the struct's fields
    // without reordering these would still compile and exchange number and title.
    return {a.text(文章编号), a.text(文章标题)};
}

QVariantMap ArticlesArgs::to_map() const
{
    return {{文章编号列表, numbers}};
}

ArticlesArgs ArticlesArgs::from(const QVariantMap &args)
{
    return {DoorArgs(args).texts(文章编号列表)};
}

QVariantMap MoneyRegistrationArgs::to_map() const
{
    // The key is qualified because inside this struct plain kind names the member.
    return {{文章编号列表, numbers}, {door::key::kind, kind}};
}

MoneyRegistrationArgs MoneyRegistrationArgs::from(const QVariantMap &args)
{
    const DoorArgs a(args);
    return {a.texts(文章编号列表), a.whole(door::key::kind)};
}

QVariantMap EntryEditorArgs::to_map() const
{
    return {{修改, modify}, {总账编号, entry}, {收入, income}};
}

EntryEditorArgs EntryEditorArgs::from(const QVariantMap &args)
{
    const DoorArgs a(args);
    // The fallbacks repeat the struct's defaults, so an empty map equals a default-built
    // EntryEditorArgs.
    return {a.flag(修改, false), a.text(总账编号), a.flag(收入, false)};
}

QVariantMap DetailEditorArgs::to_map() const
{
    return {{修改, modify}, {总账编号, entry}, {明细编号, detail}};
}

DetailEditorArgs DetailEditorArgs::from(const QVariantMap &args)
{
    const DoorArgs a(args);
    return {a.flag(修改, false), a.text(总账编号), a.text(明细编号)};
}

QVariantMap JournalArgs::to_map() const
{
    return {{期刊编号, number}};
}

JournalArgs JournalArgs::from(const QVariantMap &args)
{
    return {DoorArgs(args).text(期刊编号)};
}

QVariantMap JournalEditorArgs::to_map() const
{
    return {{新增, adding}, {期刊编号, number}};
}

JournalEditorArgs JournalEditorArgs::from(const QVariantMap &args)
{
    const DoorArgs a(args);
    return {a.flag(新增, true), a.text(期刊编号)};
}

QVariantMap ContactArgs::to_map() const
{
    return {{联系人编号, number}};
}

ContactArgs ContactArgs::from(const QVariantMap &args)
{
    return {DoorArgs(args).text(联系人编号)};
}

QVariantMap ContactEditorArgs::to_map() const
{
    return {{新增, adding}, {联系人编号, number}};
}

ContactEditorArgs ContactEditorArgs::from(const QVariantMap &args)
{
    const DoorArgs a(args);
    return {a.flag(新增, true), a.text(联系人编号)};
}

QVariantMap QuotationEditorArgs::to_map() const
{
    return {{新增, adding}, {期刊编号, journal}, {报价ID, quote_id}};
}

QuotationEditorArgs QuotationEditorArgs::from(const QVariantMap &args)
{
    const DoorArgs a(args);
    return {a.flag(新增, true), a.text(期刊编号), a.whole(报价ID)};
}

QVariantMap AgentEditorArgs::to_map() const
{
    return {{新增, adding}, {编号, number}};
}

AgentEditorArgs AgentEditorArgs::from(const QVariantMap &args)
{
    const DoorArgs a(args);
    return {a.flag(新增, true), a.text(编号)};
}

namespace {
// The 模式 value of an author editor opened for the manuscript registration.
const QString kRegistrationMode = QStringLiteral("新稿登记");
} // namespace

QVariantMap AuthorEditorArgs::to_map() const
{
    // for_registration travels as text: 模式 is written in both cases, and only the exact
    // registration value reads back as true.
    return {{新增, adding}, {编号, number}, {模式, for_registration ? kRegistrationMode : QString()}, {姓名, name}};
}

AuthorEditorArgs AuthorEditorArgs::from(const QVariantMap &args)
{
    const DoorArgs a(args);
    return {a.flag(新增, true), a.text(编号), a.text(模式) == kRegistrationMode, a.text(姓名)};
}

QVariantMap AuthorPickerArgs::to_map() const
{
    return {{姓名, name}};
}

AuthorPickerArgs AuthorPickerArgs::from(const QVariantMap &args)
{
    return {DoorArgs(args).text(姓名)};
}

} // namespace manudesk
