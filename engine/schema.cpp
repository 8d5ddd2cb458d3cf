// The schema registry and what is generated from it: the DDL of both
// dialects, and the creation and seeding of a new embedded database.

#include "engine/schema.h"

#include "engine/secrets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

namespace manudesk {

const ColumnDef *TableDef::column(const QString &name) const
{
    for (const ColumnDef &c : columns) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

bool TableDef::has_column(const QString &name) const
{
    return column(name) != nullptr;
}

QStringList TableDef::column_names() const
{
    QStringList names;
    names.reserve(columns.size());
    for (const ColumnDef &c : columns)
        names << c.name;
    return names;
}

int TableDef::column_index(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).name == name)
            return i;
    }
    return -1;
}

QString TableDef::unique_index_name() const
{
    if (!generated_key)
        return {};
    return QStringLiteral("UX_%1_%2").arg(name, key);
}

namespace {

ColumnDef col(QStringView name, ColumnKind kind, bool long_text = false)
{
    ColumnDef c;
    c.name = name.toString();
    c.kind = kind;
    c.long_text = long_text;
    return c;
}

ColumnDef text(QStringView n)
{
    return col(n, ColumnKind::Text);
}
// Unbounded text: notes, opinions, requirements, descriptions, web addresses.
ColumnDef long_text(QStringView n)
{
    return col(n, ColumnKind::Text, true);
}
ColumnDef amount(QStringView n)
{
    return col(n, ColumnKind::Amount);
}
ColumnDef number(QStringView n)
{
    return col(n, ColumnKind::Number);
}
ColumnDef integer(QStringView n)
{
    return col(n, ColumnKind::Integer);
}
ColumnDef date(QStringView n)
{
    return col(n, ColumnKind::DateTime);
}
ColumnDef boolean(QStringView n)
{
    return col(n, ColumnKind::Boolean);
}
ColumnDef picture(QStringView n)
{
    return col(n, ColumnKind::Picture);
}
ColumnDef identity(QStringView n)
{
    return col(n, ColumnKind::Identity);
}

TableDef table(QStringView name, QStringView identity_column, QStringView key, bool generated_key,
               std::initializer_list<ColumnDef> columns)
{
    TableDef t;
    t.name = name.toString();
    t.columns = QList<ColumnDef>(columns);
    t.identity = identity_column.toString();
    t.key = key.toString();
    t.generated_key = generated_key;
    return t;
}

QList<TableDef> build_tables()
{
    return {
        table(u"员工信息表", u"", u"编号", true,
              {text(u"编号"),        text(u"密码"),        text(u"姓名"),          text(u"身份证号"),
               text(u"性别"),        date(u"出生日期"),    picture(u"照片"),       text(u"民族"),
               text(u"学历"),        text(u"学位"),        text(u"专业"),          text(u"工作岗位"),
               text(u"现居住地"),    text(u"QQ号"),        text(u"手机号"),        long_text(u"其他联系方式"),
               long_text(u"备注"),   boolean(u"系统管理"), boolean(u"客户管理"),   boolean(u"期刊管理"),
               boolean(u"写手管理"), boolean(u"财务管理"), boolean(u"作者管理"),   boolean(u"代理管理"),
               boolean(u"收稿登记"), boolean(u"代写管理"), boolean(u"审稿管理"),   boolean(u"出刊管理"),
               boolean(u"文稿转让"), boolean(u"总览文稿"), boolean(u"查看出手价"), long_text(u"对其屏蔽的文稿信息项")}),
        table(u"管理员表", u"", u"", false, {text(u"管理员名"), text(u"管理员密码")}),
        table(u"系统配置表", u"", u"", false, {text(u"使用单位"), text(u"系统标题")}),
        table(u"sysenpw", u"", u"", false, {long_text(u"dbpw")}),
        table(u"文章信息表", u"文章ID", u"文章编号", true,
              {identity(u"文章ID"),       text(u"文章编号"),       text(u"作者姓名"),      text(u"推荐人"),
               text(u"文章标题"),         text(u"文档名称"),       text(u"后缀名"),        text(u"所属省份"),
               text(u"所属市县"),         text(u"作者单位"),       text(u"邮政编码"),      long_text(u"作者通联"),
               text(u"寄刊地址"),         text(u"收刊人"),         text(u"联系电话"),      text(u"收稿人"),
               text(u"合作类型"),         date(u"登记时间"),       number(u"总字符数"),    text(u"版费计价单位"),
               number(u"版费计价数量"),   amount(u"版费单价"),     amount(u"版费合计"),    text(u"代写计费类别"),
               text(u"代写计价单位"),     number(u"代写计价数量"), amount(u"代写单价"),    amount(u"代写费合计"),
               amount(u"其他应收费"),     amount(u"应收款合计"),   amount(u"优惠金额"),    amount(u"实收款合计"),
               amount(u"应交代写费"),     amount(u"应交版面费"),   amount(u"应退款额"),    amount(u"应付员工提成"),
               amount(u"其他应付款"),     amount(u"实付员工提成"), amount(u"应交款合计"),  amount(u"实交版面费"),
               amount(u"实交代写费"),     amount(u"实退款额"),     amount(u"其他实付款"),  amount(u"支出合计"),
               amount(u"文章利润"),       text(u"代写稿人"),       date(u"代写开始时间"),  date(u"代写完成时间"),
               date(u"代写稿交作者时间"), text(u"发表刊物"),       text(u"期刊联系人"),    date(u"送审时间"),
               text(u"审稿人"),           date(u"审结时间"),       text(u"审稿结果"),      long_text(u"审稿意见"),
               text(u"安排刊期"),         text(u"安排页码"),       date(u"出刊时间"),      text(u"财务收入状态"),
               text(u"财务支出状态"),     text(u"提成支付状态"),   long_text(u"经费说明"), date(u"转让时间"),
               text(u"转让对象"),         long_text(u"转让说明"),  text(u"处理情况"),      long_text(u"文章备注"),
               integer(u"样刊数量")}),
        table(u"代写任务明细表", u"", u"任务编号", true,
              {text(u"任务编号"), text(u"文章编号"), text(u"写手编号"), text(u"文章标题"), long_text(u"任务说明"),
               date(u"开始时间"), date(u"完成时间"), amount(u"任务金额"), text(u"任务状态"), text(u"结款状态")}),
        table(u"写手信息表", u"", u"写手编号", true,
              {text(u"写手编号"), text(u"写手姓名"), text(u"联系QQ"), text(u"联系手机"), text(u"联系邮箱"),
               text(u"微信号"), text(u"现居住地"), text(u"当前学历"), text(u"当前学位"), text(u"毕业专业"),
               long_text(u"写作范围"), text(u"收款账号"), text(u"代写计费类别")}),
        table(u"代写计费类别表", u"", u"编号", true,
              {text(u"编号"), text(u"写费类名"), text(u"对象类别"), amount(u"单价"), text(u"计价单位"),
               long_text(u"说明"), integer(u"排序号")}),
        table(u"寄刊登记表", u"寄刊ID", u"寄刊编号", true,
              {identity(u"寄刊ID"), text(u"寄刊编号"), text(u"文章编号"), date(u"寄刊时间"), text(u"寄刊人"),
               text(u"邮递单位"), text(u"邮件编号"), integer(u"寄刊数量"), long_text(u"附寄内容"), text(u"收件人"),
               text(u"收件地址"), text(u"收件电话"), long_text(u"备注")}),
        table(u"文章转让信息表", u"", u"转让编号", true,
              {text(u"转让编号"), text(u"文章编号"), text(u"转让人"), text(u"接收人"), date(u"转让时间"),
               amount(u"转让金额"), text(u"结款状态"), long_text(u"转让备注")}),
        table(u"财务总账收支表", u"总账ID", u"总账编号", true,
              {identity(u"总账ID"), text(u"总账编号"), text(u"账务责任人"), text(u"记账人"), text(u"本方联系人"),
               text(u"本方账户"), text(u"对方联系人"), text(u"对方账户"), text(u"转账方式"), amount(u"收入"),
               amount(u"支出"), date(u"发生时间"), long_text(u"摘要")}),
        table(u"文稿财务明细表", u"", u"明细编号", true,
              {text(u"总账编号"), text(u"明细编号"), text(u"文章编号"), amount(u"收入"), amount(u"支出"),
               text(u"转账事由")}),
        table(u"员工文稿提成规则表", u"", u"", false, {text(u"提成方式"), text(u"基数来源"), number(u"提成百分比")}),
        table(u"期刊员工自定价信息表", u"自定价ID", u"自定价ID", false,
              {identity(u"自定价ID"), text(u"定价员工"), text(u"定价期刊"), amount(u"对作者价"), amount(u"对代理价"),
               long_text(u"备注")}),
        table(u"合作期刊信息表", u"期刊ID", u"期刊编号", true,
              {identity(u"期刊ID"),
               text(u"期刊编号"),
               text(u"期刊名称"),
               text(u"主管单位"),
               text(u"主办单位"),
               text(u"国内刊号"),
               text(u"国际刊号"),
               text(u"邮发代号"),
               long_text(u"期刊荣誉"),
               text(u"期刊类别"),
               text(u"期刊级别"),
               text(u"发行周期"),
               long_text(u"主要栏目"),
               integer(u"单期页数"),
               long_text(u"收稿范围"),
               long_text(u"版数要求"),
               long_text(u"字数要求"),
               long_text(u"对稿件内容要求"),
               long_text(u"对作者职称要求"),
               long_text(u"对作者学历要求"),
               long_text(u"对作者单位要求"),
               long_text(u"计价标准"),
               long_text(u"收款方式"),
               amount(u"本级对代理价"),
               amount(u"本级对作者价"),
               long_text(u"确定用稿方式"),
               boolean(u"是否开具发票"),
               text(u"发票费用"),
               boolean(u"是否配发证书"),
               text(u"证书费用"),
               text(u"期刊联系人"),
               text(u"联系电话"),
               text(u"联系QQ"),
               text(u"联系邮箱"),
               long_text(u"其他联系方式"),
               text(u"当前刊期"),
               long_text(u"期刊备注"),
               picture(u"期刊图片"),
               picture(u"期刊公章"),
               long_text(u"收录媒体"),
               long_text(u"知网收录地址"),
               long_text(u"万方收录地址"),
               long_text(u"龙源收录地址"),
               long_text(u"维普收录地址"),
               long_text(u"期刊官网地址")}),
        table(u"期刊联系人信息表", u"", u"联系人编号", true,
              {text(u"联系人编号"), text(u"联系人姓名"), text(u"联系手机1"), text(u"联系手机2"), text(u"联系座机"),
               text(u"联系QQ1"), text(u"联系QQ2"), text(u"电子邮箱1"), text(u"电子邮箱2"), text(u"微信号"),
               text(u"诚信情况"), long_text(u"备注"), text(u"期刊编号"), amount(u"合作价格"), long_text(u"有关要求"),
               long_text(u"计价标准")}),
        table(u"期刊联系人报价表", u"报价ID", u"报价ID", false,
              {identity(u"报价ID"), text(u"期刊编号"), text(u"联系人编号"), text(u"联系人姓名"), long_text(u"计价标准"),
               amount(u"合作价格"), long_text(u"有关要求"), long_text(u"备注")}),
        table(u"期刊收款账户表", u"", u"账户编号", true,
              {text(u"账户编号"), text(u"期刊编号"), text(u"户名"), text(u"账号"), text(u"开户单位"), text(u"开户地"),
               long_text(u"备注")}),
        table(u"合作期刊收录平台表", u"收录ID", u"收录ID", false,
              {identity(u"收录ID"), text(u"期刊编号"), text(u"平台名称"), long_text(u"收录网址"),
               long_text(u"备注说明")}),
        table(u"期刊类别表", u"期刊类别ID", u"期刊类别ID", false, {identity(u"期刊类别ID"), text(u"期刊类别")}),
        table(u"期刊级别表", u"期刊级别ID", u"期刊级别ID", false, {identity(u"期刊级别ID"), text(u"期刊级别")}),
        table(u"发行周期表", u"发行周期ID", u"发行周期ID", false, {identity(u"发行周期ID"), text(u"发行周期")}),
        table(u"作者信息表", u"", u"编号", true,
              {text(u"编号"),
               text(u"姓名"),
               text(u"性别"),
               date(u"出生日期"),
               text(u"籍贯"),
               text(u"民族"),
               text(u"职称"),
               text(u"学历"),
               text(u"学位"),
               text(u"专业"),
               text(u"研究方向"),
               text(u"工作单位"),
               text(u"通联地址"),
               text(u"邮政编码"),
               text(u"手机1"),
               text(u"手机2"),
               text(u"座机"),
               text(u"QQ号1"),
               text(u"QQ号2"),
               text(u"邮箱1"),
               text(u"邮箱2"),
               text(u"微信号"),
               long_text(u"其他联系方式"),
               long_text(u"备注"),
               text(u"操作员"),
               picture(u"照片")}),
        table(u"下级代理信息表", u"", u"编号", true,
              {text(u"编号"), text(u"姓名"), text(u"所在单位"), text(u"手机1"), text(u"手机2"), text(u"座机"),
               text(u"QQ号1"), text(u"QQ号2"), text(u"邮箱1"), text(u"邮箱2"), text(u"微信号"), text(u"通联地址"),
               text(u"邮政编码"), text(u"诚信等级"), long_text(u"备注"), picture(u"照片"), long_text(u"其他个人信息")}),
    };
}

} // namespace

const QList<TableDef> &schema_tables()
{
    static const QList<TableDef> tables = build_tables();
    return tables;
}

const TableDef *schema_table(const QString &name)
{
    for (const TableDef &t : schema_tables()) {
        if (t.name == name)
            return &t;
    }
    return nullptr;
}

bool is_known_column(const QString &table, const QString &column)
{
    const TableDef *t = schema_table(table);
    return t && t->has_column(column);
}

namespace {

// Text columns an index covers keep a bounded type (an index key has a size
// limit on SQL Server); every other text is unbounded.
bool indexed_column(const TableDef &table, const QString &column)
{
    if (table.generated_key && table.key == column)
        return true;
    for (const IndexDef &i : schema_indexes())
        if (i.table == table.name && i.columns.contains(column))
            return true;
    return false;
}

} // namespace

int text_column_limit(const TableDef &table, const QString &column, DatabaseKind kind)
{
    const ColumnDef *c = table.column(column);
    if (kind != DatabaseKind::SqlServer || !c || c->kind != ColumnKind::Text || !indexed_column(table, column))
        return 0;
    return 255;
}

QString create_table_statement(const TableDef &table, DatabaseKind kind)
{
    const Dialect &dialect = dialect_for(kind);
    QStringList lines;
    for (const ColumnDef &c : table.columns) {
        if (c.kind == ColumnKind::Identity)
            lines << QStringLiteral("    ") + dialect.identity_definition(c.name);
        else
            lines << QStringLiteral("    %1 %2")
                         .arg(quote_identifier(c.name),
                              dialect.column_type(
                                  c.kind,
                                  c.long_text || (c.kind == ColumnKind::Text && !indexed_column(table, c.name))));
    }
    return QStringLiteral("CREATE TABLE %1 (\n%2\n)")
        .arg(quote_identifier(table.name), lines.join(QStringLiteral(",\n")));
}

QString create_index_statement(const TableDef &table, DatabaseKind kind)
{
    if (!table.generated_key)
        return {};
    QString s = QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                    .arg(quote_identifier(table.unique_index_name()), quote_identifier(table.name),
                         quote_identifier(table.key));
    // SQL Server counts NULLs as equal in a unique index; a catalog moved from
    // elsewhere may hold rows without a key.
    if (kind == DatabaseKind::SqlServer)
        s += QStringLiteral(" WHERE %1 IS NOT NULL").arg(quote_identifier(table.key));
    return s;
}

const QList<IndexDef> &schema_indexes()
{
    // Indexes for the look-ups and filters the program runs often.
    static const QList<IndexDef> indexes = {
        // money recomputation: a manuscript's details and tasks
        {QStringLiteral("文稿财务明细表"), {QStringLiteral("文章编号")}},
        {QStringLiteral("代写任务明细表"), {QStringLiteral("文章编号"), QStringLiteral("任务编号")}},
        // list filters and sorts: a page is read through the sort order's
        // index; a status tab's lists through the status, then the sort
        // column, then the identity that breaks ties
        {QStringLiteral("文章信息表"),
         {QStringLiteral("处理情况"), QStringLiteral("文章编号"), QStringLiteral("文章ID")}},
        {QStringLiteral("文章信息表"),
         {QStringLiteral("处理情况"), QStringLiteral("登记时间"), QStringLiteral("文章ID")}},
        {QStringLiteral("文章信息表"), {QStringLiteral("收稿人")}},
        {QStringLiteral("文章信息表"), {QStringLiteral("登记时间"), QStringLiteral("文章ID")}},
        {QStringLiteral("寄刊登记表"), {QStringLiteral("文章编号"), QStringLiteral("寄刊ID")}},
        {QStringLiteral("财务总账收支表"), {QStringLiteral("发生时间")}},
        {QStringLiteral("合作期刊信息表"), {QStringLiteral("期刊类别")}},
        {QStringLiteral("合作期刊信息表"), {QStringLiteral("期刊级别")}},
    };
    return indexes;
}

namespace {

QString secondary_index_name(const IndexDef &index)
{
    return QStringLiteral("IX_") + index.table + QLatin1Char('_') + index.columns.join(QLatin1Char('_'));
}

} // namespace

QString create_secondary_index_statement(const IndexDef &index, bool if_not_exists)
{
    QStringList cols;
    for (const QString &c : index.columns)
        cols << quote_identifier(c);
    return QStringLiteral("CREATE INDEX %1%2 ON %3 (%4)")
        .arg(if_not_exists ? QStringLiteral("IF NOT EXISTS ") : QString(),
             quote_identifier(secondary_index_name(index)), quote_identifier(index.table),
             cols.join(QStringLiteral(", ")));
}

Outcome add_missing_indexes(const QSqlDatabase &db)
{
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT [name] FROM [sqlite_master] WHERE [type] = 'index'")))
        return Outcome::failure(q.error().text());
    QSet<QString> present;
    while (q.next())
        present.insert(q.value(0).toString());
    q.finish();
    Outcome out = Outcome::success();
    for (const IndexDef &i : schema_indexes()) {
        if (present.contains(secondary_index_name(i)))
            continue;
        // IF NOT EXISTS: another client may be adding it at the same time.
        if (!q.exec(create_secondary_index_statement(i, true)) && out.ok)
            out = Outcome::failure(secondary_index_name(i) + QStringLiteral(": ") + q.error().text());
    }
    return out;
}

QStringList schema_statements(DatabaseKind kind)
{
    QStringList statements;
    for (const TableDef &t : schema_tables())
        statements << create_table_statement(t, kind);
    for (const TableDef &t : schema_tables()) {
        if (t.generated_key)
            statements << create_index_statement(t, kind);
    }
    for (const IndexDef &i : schema_indexes())
        statements << create_secondary_index_statement(i);
    return statements;
}

QString schema_ddl(DatabaseKind kind)
{
    QString out;
    if (kind == DatabaseKind::Sqlite) {
        out += QStringLiteral("-- manudesk database schema for SQLite.\n"
                              "-- Generated from the schema registry (engine/schema.cpp); do not edit by hand.\n"
                              "-- Regenerate: MANUDESK_REGENERATE_SCHEMA=1 engine_test_schema\n"
                              "-- Dates are stored as text 'yyyy-MM-dd HH:mm:ss'.\n\n");
        for (const QString &s : schema_statements(kind))
            out += s + QStringLiteral(";\n\n");
    } else {
        out += QStringLiteral("-- manudesk database schema for Microsoft SQL Server.\n"
                              "-- Generated from the schema registry (engine/schema.cpp); do not edit by hand.\n"
                              "-- Regenerate: MANUDESK_REGENERATE_SCHEMA=1 engine_test_schema\n"
                              "-- Run on the server, e.g.:\n"
                              "--   sqlcmd -S <server> -f 65001 -i sqlserver.sql\n"
                              "-- The unique keys are filtered indexes, which need the SET options below;\n"
                              "-- sqlcmd starts with QUOTED_IDENTIFIER off, so the script sets them itself.\n"
                              "-- The catalog must hold Chinese text: it is made with a Chinese collation\n"
                              "-- (on SQL Server 2019 and later %2 keeps every character).\n"
                              "-- The administrator, data-key and configuration rows are added by the\n"
                              "-- program's seeding, not by this script (the password is stored hashed).\n\n"
                              "SET ANSI_NULLS ON;\n"
                              "SET ANSI_PADDING ON;\n"
                              "SET ANSI_WARNINGS ON;\n"
                              "SET ARITHABORT ON;\n"
                              "SET CONCAT_NULL_YIELDS_NULL ON;\n"
                              "SET QUOTED_IDENTIFIER ON;\n"
                              "SET NUMERIC_ROUNDABORT OFF;\n"
                              "GO\n\n"
                              "IF DB_ID(N'velderdb_test') IS NULL\n"
                              "    CREATE DATABASE [velderdb_test] COLLATE %1;\n"
                              "GO\n\n"
                              "USE [velderdb_test];\n"
                              "GO\n\n")
                   .arg(QLatin1String(kSqlServerCollation), QLatin1String(kSqlServerUtf8Collation));
        for (const QString &s : schema_statements(kind))
            out += s + QStringLiteral(";\nGO\n\n");
    }
    return out;
}

Outcome create_schema(const QSqlDatabase &db)
{
    const DatabaseKind kind = dialect_of(db).kind();
    Transaction tx(db);
    if (!tx.started())
        return Outcome::failure(tx.begin_error());
    QString error;
    for (const QString &statement : schema_statements(kind)) {
        if (!exec_sql(db, statement, {}, &error)) {
            tx.rollback();
            return Outcome::failure(error);
        }
    }
    if (!tx.commit(&error))
        return Outcome::failure(error);
    return Outcome::success();
}

namespace {

// Rows in a table.
Fetched<int> row_count(const QSqlDatabase &db, const QString &table)
{
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(quote_identifier(table))))
        return Fetched<int>::failed(q.error_text());
    return Fetched<int>::found(q.next() ? q.value(0).toInt() : 0);
}

} // namespace

Outcome seed_database(const QSqlDatabase &db, const QString &admin_password)
{
    QString error;
    if (admin_password.isEmpty())
        return Outcome::failure(QStringLiteral("管理员密码不能为空！"));
    Transaction tx(db);
    if (!tx.started())
        return Outcome::failure(tx.begin_error());
    auto fail = [&tx, &error] {
        tx.rollback();
        return Outcome::failure(error);
    };

    // Only what is missing is added, so a partly prepared database can be seeded too.
    bool ok = false;
    const QVariant admins = query_scalar(db, QStringLiteral("SELECT COUNT(*) FROM [管理员表] WHERE [管理员名] = ?"),
                                         {kAdminNumber}, &ok, &error);
    if (!ok)
        return fail();
    if (admins.toInt() == 0) {
        const QString hash = hash_password(admin_password);
        if (hash.isEmpty()) {
            error = QStringLiteral("管理员密码无法加密保存！");
            return fail();
        }
        if (!exec_sql(db, QStringLiteral("INSERT INTO [管理员表] ([管理员名], [管理员密码]) VALUES (?, ?)"),
                      {kAdminNumber, hash}, &error))
            return fail();
    }

    const Fetched<int> keys = row_count(db, QStringLiteral("sysenpw"));
    if (!keys.has_value()) {
        error = keys.error;
        return fail();
    }
    if (*keys == 0) {
        const QString data_key = random_key_text();
        const QString enciphered = encipher_text(data_key, data_key_password(), kCipherDataKey);
        if (data_key.isEmpty() || enciphered.isEmpty()) {
            error = QStringLiteral("数据密钥无法生成！");
            return fail();
        }
        if (!exec_sql(db, QStringLiteral("INSERT INTO [sysenpw] ([dbpw]) VALUES (?)"), {enciphered}, &error))
            return fail();
    }

    const Fetched<int> configs = row_count(db, QStringLiteral("系统配置表"));
    if (!configs.has_value()) {
        error = configs.error;
        return fail();
    }
    if (*configs == 0) {
        if (!exec_sql(db, QStringLiteral("INSERT INTO [系统配置表] ([使用单位], [系统标题]) VALUES (?, ?)"),
                      {kDefaultUsingOrganisation, kDefaultSystemTitle}, &error))
            return fail();
    }
    if (!tx.commit(&error))
        return Outcome::failure(error);
    return Outcome::success();
}

namespace {

void remove_sqlite_files(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    QFile::remove(path + QStringLiteral("-journal"));
}

Outcome build_embedded_database(const QSqlDatabase &db, const QString &admin_password)
{
    // Stamps the file as ours; a constant, so it can be part of the text.
    Sql stamp(db);
    if (!stamp.exec(QStringLiteral("PRAGMA application_id = %1").arg(kSqliteApplicationId)))
        return Outcome::failure(stamp.error_text());
    Transaction tx(db);
    if (!tx.started())
        return Outcome::failure(tx.begin_error());
    Outcome built = create_schema(db);
    if (built)
        built = seed_database(db, admin_password);
    if (!built) {
        tx.rollback();
        return built;
    }
    if (QString error; !tx.commit(&error))
        return Outcome::failure(error);
    return Outcome::success();
}

} // namespace

Outcome create_embedded_database(const QString &path, const QString &admin_password)
{
    if (path.isEmpty())
        return Outcome::failure(QStringLiteral("没有指定数据库文件！"));
    if (QFileInfo::exists(path))
        return Outcome::failure(QStringLiteral("数据库文件已存在：%1").arg(QDir::toNativeSeparators(path)));
    if (admin_password.isEmpty())
        return Outcome::failure(QStringLiteral("管理员密码不能为空！"));
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return Outcome::failure(
            QStringLiteral("无法创建文件夹：%1").arg(QDir::toNativeSeparators(info.absolutePath())));

    const QString connection_name =
        QStringLiteral("manudesk_create_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    ConnectionParams params;
    params.kind = DatabaseKind::Sqlite;
    params.sqlite_path = path;

    QString error;
    bool ok = open_connection(connection_name, params, &error);
    if (ok) {
        QSqlDatabase db = QSqlDatabase::database(connection_name, false);
        const Outcome built = build_embedded_database(db, admin_password);
        ok = built.ok;
        error = built.message;
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_name);
    // A half-made file would later pass for a database; leave nothing behind.
    if (!ok) {
        remove_sqlite_files(path);
        return Outcome::failure(error);
    }
    return Outcome::success();
}

Outcome looks_like_manudesk_database(const QSqlDatabase &db)
{
    const QStringList present = db.tables(QSql::Tables);
    QSet<QString> names;
    for (const QString &t : present) {
        // Some drivers report "schema.table".
        names.insert(t.section(QLatin1Char('.'), -1));
    }
    QStringList absent;
    for (const TableDef &t : schema_tables()) {
        if (!names.contains(t.name))
            absent << t.name;
    }
    if (!absent.isEmpty())
        return Outcome::failure(absent.join(QStringLiteral("、")));
    return Outcome::success();
}

} // namespace manudesk
