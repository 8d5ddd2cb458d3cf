#pragma once
// Every window's door: its id in the opener registry (the window title, or
// the menu text of a command without a window) and, for a door that takes
// arguments, a small struct that spells each argument key in one function.
// A caller builds the struct and passes it to WindowOpeners::open; the
// opener reads it back with from(). To add a window, add its id here.

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace manudesk {

namespace door {
// System and administration.
inline const QString 系统配置管理 = QStringLiteral("系统配置管理");
inline const QString 密码修改 = QStringLiteral("密码修改");
inline const QString 设置皮肤 = QStringLiteral("设置皮肤");
inline const QString 系统信息 = QStringLiteral("系统信息");
inline const QString 备份数据 = QStringLiteral("备份数据");
inline const QString 数据恢复 = QStringLiteral("数据恢复");
inline const QString 系统初始化 = QStringLiteral("系统初始化");
inline const QString 员工管理 = QStringLiteral("员工管理");
// Manuscripts.
inline const QString FTP账号设置 = QStringLiteral("FTP账号设置");
inline const QString 上传文档浏览管理 = QStringLiteral("上传文档浏览管理");
inline const QString 新稿件管理 = QStringLiteral("新稿件管理");
inline const QString 新稿登记 = QStringLiteral("新稿登记");
inline const QString 新稿件到下一流程 = QStringLiteral("新稿件到下一流程");
inline const QString 文稿信息明细 = QStringLiteral("文稿信息明细");
inline const QString 文稿信息修改 = QStringLiteral("文稿信息修改");
inline const QString 文章转让登记 = QStringLiteral("文章转让登记");
inline const QString 文稿总览 = QStringLiteral("文稿总览");
inline const QString 改变稿件状态 = QStringLiteral("改变稿件状态");
inline const QString 批量修改字段值 = QStringLiteral("批量修改字段值");
inline const QString 作者文章简明列表 = QStringLiteral("作者文章简明列表");
// Stages.
inline const QString 代写管理 = QStringLiteral("代写管理");
inline const QString 文章代写安排 = QStringLiteral("文章代写安排");
inline const QString 批量代写安排 = QStringLiteral("批量代写安排");
inline const QString 文章代写完成登记 = QStringLiteral("文章代写完成登记");
inline const QString 批量代写完成登记 = QStringLiteral("批量代写完成登记");
inline const QString 生成代写信息 = QStringLiteral("生成代写信息");
inline const QString 写手管理 = QStringLiteral("写手管理");
inline const QString 代写费类别管理 = QStringLiteral("代写费类别管理");
inline const QString 审稿管理 = QStringLiteral("审稿管理");
inline const QString 出刊管理 = QStringLiteral("出刊管理");
inline const QString 生成核对信息 = QStringLiteral("生成核对信息");
inline const QString 送审登记 = QStringLiteral("送审登记");
inline const QString 批量送审 = QStringLiteral("批量送审");
inline const QString 审结登记 = QStringLiteral("审结登记");
inline const QString 批量审结登记 = QStringLiteral("批量审结登记");
inline const QString 刊期排版登记 = QStringLiteral("刊期排版登记");
inline const QString 批量刊期排版登记 = QStringLiteral("批量刊期排版登记");
inline const QString 出刊登记 = QStringLiteral("出刊登记");
inline const QString 批量出刊登记 = QStringLiteral("批量出刊登记");
inline const QString 寄刊登记 = QStringLiteral("寄刊登记");
inline const QString 批量寄刊 = QStringLiteral("批量寄刊");
// Finance.
inline const QString 财务登记 = QStringLiteral("财务登记");
inline const QString 财务管理 = QStringLiteral("财务管理");
inline const QString 添加修改总账 = QStringLiteral("添加修改总账");
inline const QString 添加修改明细账 = QStringLiteral("添加修改明细账");
inline const QString 文稿经费收支明细 = QStringLiteral("文稿经费收支明细");
inline const QString 员工提成规则设置 = QStringLiteral("员工提成规则设置");
inline const QString 批量文稿提成计算 = QStringLiteral("批量文稿提成计算");
inline const QString 文稿提成设置 = QStringLiteral("文稿提成设置");
inline const QString 自定价管理 = QStringLiteral("自定价管理");
// Partners.
inline const QString 期刊查看管理 = QStringLiteral("期刊查看管理");
inline const QString 期刊信息编辑窗 = QStringLiteral("期刊信息编辑窗");
inline const QString 期刊详情 = QStringLiteral("期刊详情");
inline const QString 期刊基础信息配置 = QStringLiteral("期刊基础信息配置");
inline const QString 期刊收录平台 = QStringLiteral("期刊收录平台");
inline const QString 期刊联系人管理 = QStringLiteral("期刊联系人管理");
inline const QString 添加修改期刊联系人 = QStringLiteral("添加修改期刊联系人");
inline const QString 期刊联系人详情 = QStringLiteral("期刊联系人详情");
inline const QString 期刊报价查看 = QStringLiteral("期刊报价查看");
inline const QString 期刊报价编辑 = QStringLiteral("期刊报价编辑");
inline const QString 期刊账号管理 = QStringLiteral("期刊账号管理");
inline const QString 添加修改期刊账户 = QStringLiteral("添加修改期刊账户");
inline const QString 作者管理 = QStringLiteral("作者管理");
inline const QString 添加或修改作者信息 = QStringLiteral("添加或修改作者信息");
inline const QString 选择作者对话窗 = QStringLiteral("选择作者对话窗");
inline const QString 代理管理 = QStringLiteral("代理管理");
inline const QString 添加修改下级合作人 = QStringLiteral("添加修改下级合作人");
inline const QString 期刊信息报表 = QStringLiteral("期刊信息报表");
// Printing.
inline const QString 快递单配置管理 = QStringLiteral("快递单配置管理");
inline const QString 打印快递单 = QStringLiteral("打印快递单");
inline const QString 信封参数设置 = QStringLiteral("信封参数设置");
inline const QString 证书制作和打印 = QStringLiteral("证书制作和打印");
inline const QString 生成用稿通知 = QStringLiteral("生成用稿通知");
// Exchange.
inline const QString 从EXCEL表格导入文章信息 = QStringLiteral("从EXCEL表格导入文章信息");
inline const QString 从EXCEL表格导入期刊信息 = QStringLiteral("从EXCEL表格导入期刊信息");
inline const QString 从EXCEL表格导入作者信息 = QStringLiteral("从EXCEL表格导入作者信息");
inline const QString 自定义选择导出文章信息 = QStringLiteral("自定义选择导出文章信息");
inline const QString 自定义选择导出期刊信息 = QStringLiteral("自定义选择导出期刊信息");
inline const QString 日常征稿统计 = QStringLiteral("日常征稿统计(默认显示收稿人当日情况)");
inline const QString 利润统计分析 = QStringLiteral("数据统计分析--只统计标注为“已完结稿件”的记录");

// Every id above.
const QStringList &all();

// The argument keys; each is read and written only by the structs below.
namespace key {
inline const QString 文章编号 = QStringLiteral("文章编号");
inline const QString 文章标题 = QStringLiteral("文章标题");
inline const QString 文章编号列表 = QStringLiteral("文章编号列表");
inline const QString kind = QStringLiteral("kind");
inline const QString 修改 = QStringLiteral("修改");
inline const QString 新增 = QStringLiteral("新增");
inline const QString 收入 = QStringLiteral("收入");
inline const QString 总账编号 = QStringLiteral("总账编号");
inline const QString 明细编号 = QStringLiteral("明细编号");
inline const QString 期刊编号 = QStringLiteral("期刊编号");
inline const QString 联系人编号 = QStringLiteral("联系人编号");
inline const QString 报价ID = QStringLiteral("报价ID");
inline const QString 编号 = QStringLiteral("编号");
inline const QString 模式 = QStringLiteral("模式");
inline const QString 姓名 = QStringLiteral("姓名");
} // namespace key

} // namespace door

// Reads a door's arguments and notes every key it reads, so that
// WindowOpeners::open can tell a key its caller passed and no opener read.
class DoorArgs {
public:
    explicit DoorArgs(const QVariantMap &args) : args_(args) {}
    QString text(const QString &key) const;
    QStringList texts(const QString &key) const;
    int whole(const QString &key, int fallback = 0) const;
    bool flag(const QString &key, bool fallback) const;

private:
    const QVariantMap &args_;
};

// WindowOpeners::open brackets each opener with these: the keys read
// through DoorArgs since the innermost begin (nested doors keep their own).
void begin_arg_reads();
QStringList end_arg_reads();

// One manuscript: the dialogs and forms of a single manuscript.
struct ArticleArgs {
    QString number;
    QVariantMap to_map() const;
    static ArticleArgs from(const QVariantMap &args);
};

// One manuscript with the title its list shows (the window shows the title
// without reading the record).
struct TitledArticleArgs {
    QString number;
    QString title;
    QVariantMap to_map() const;
    static TitledArticleArgs from(const QVariantMap &args);
};

// Ticked manuscripts: the batch dialogs.
struct ArticlesArgs {
    QStringList numbers;
    QVariantMap to_map() const;
    static ArticlesArgs from(const QVariantMap &args);
};

// The finance registration: the manuscripts with money open and the money
// kind (0 to 5, MoneyKind; its category says income or payment).
struct MoneyRegistrationArgs {
    QStringList numbers;
    int kind = 0;
    QVariantMap to_map() const;
    static MoneyRegistrationArgs from(const QVariantMap &args);
};

// The ledger entry editor: a new entry (income or payment) or the entry to change.
struct EntryEditorArgs {
    bool modify = false;
    QString entry;
    bool income = false;
    QVariantMap to_map() const;
    static EntryEditorArgs from(const QVariantMap &args);
};

// The ledger detail editor: a new detail of an entry, or the detail to change.
struct DetailEditorArgs {
    bool modify = false;
    QString entry;
    QString detail;
    QVariantMap to_map() const;
    static DetailEditorArgs from(const QVariantMap &args);
};

// One journal.
struct JournalArgs {
    QString number;
    QVariantMap to_map() const;
    static JournalArgs from(const QVariantMap &args);
};

// The journal editor: a new journal or the numbered one.
struct JournalEditorArgs {
    bool adding = true;
    QString number;
    QVariantMap to_map() const;
    static JournalEditorArgs from(const QVariantMap &args);
};

// The contact editor: a new contact or the numbered one.
struct ContactEditorArgs {
    bool adding = true;
    QString number;
    QVariantMap to_map() const;
    static ContactEditorArgs from(const QVariantMap &args);
};

// The agent editor: a new agent or the numbered one.
struct AgentEditorArgs {
    bool adding = true;
    QString number;
    QVariantMap to_map() const;
    static AgentEditorArgs from(const QVariantMap &args);
};

// One journal contact.
struct ContactArgs {
    QString number;
    QVariantMap to_map() const;
    static ContactArgs from(const QVariantMap &args);
};

// A journal's quotation: a new one or the one to change.
struct QuotationEditorArgs {
    bool adding = true;
    QString journal;
    int quote_id = 0;
    QVariantMap to_map() const;
    static QuotationEditorArgs from(const QVariantMap &args);
};

// The author editor: adding or changing a numbered author, or adding one for
// the manuscript registration with the name it typed.
struct AuthorEditorArgs {
    bool adding = true;
    QString number;
    bool for_registration = false;
    QString name;
    QVariantMap to_map() const;
    static AuthorEditorArgs from(const QVariantMap &args);
};

// The author picker, searching for a name.
struct AuthorPickerArgs {
    QString name;
    QVariantMap to_map() const;
    static AuthorPickerArgs from(const QVariantMap &args);
};

} // namespace manudesk
