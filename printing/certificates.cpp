/*
 * Keeps certificate templates in a local database, works out the text an item prints for an
 * article, and copies shipped files into the data folder on first use. A template is one row of
 * the main table plus one row per item name, joined by the template number. Adding, saving and
 * removing each change both tables within one transaction, while renaming touches the main row
 * alone. Fixed lists supply the item names, data fields and paper sizes, and the item name list
 * also decides which item rows are written and read.
 */
#include "printing/certificates.h"

#include "engine/app_state.h"
#include "engine/db.h"
#include "engine/keys.h"
#include "engine/money.h"
#include "engine/rights.h"
#include "engine/rows.h"
#include "engine/schema.h"
#include "engine/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace manudesk {

namespace {

// The item rows point to the main row by number (模板编号 to 编号). The table definitions declare no
// foreign key, so the code here has to keep the two in step.
const QString kMain = QStringLiteral("证书模板主表");
const QString kItems = QStringLiteral("主体内容表");

// The order is binding: main_values() pairs these columns with the template's values by position.
// A new column needs an entry at the same place there, a column in certificate_ddl() and a line in
// load().
const QStringList &main_value_columns()
{
    static const QStringList cols = {QStringLiteral("RTF路径"),  QStringLiteral("证书图片"), QStringLiteral("印章图片"),
                                     QStringLiteral("内容宽度"), QStringLiteral("内容高度"), QStringLiteral("内容左起"),
                                     QStringLiteral("内容上起"), QStringLiteral("证书纸型"), QStringLiteral("纸张方向"),
                                     QStringLiteral("打印宽度"), QStringLiteral("打印高度"), QStringLiteral("印章左起"),
                                     QStringLiteral("印章上起"), QStringLiteral("印章直径")};
    return cols;
}

// A missing field is stored as kNone rather than as an empty text. certificate_item_text() treats
// both alike, so rows with either value print their fixed content.
QString stored_field(const QString &field)
{
    return field.isEmpty() ? certificate_texts::kNone : field;
}

// Number and name are left out on purpose: save() writes these values, so it can change neither of
// them. add() puts both in itself, and rename() handles the name.
RowValues main_values(const CertificateTemplate &t)
{
    // Same order as main_value_columns(). For example, index 3 is content_width and goes to 内容宽度,
    // index 13 is seal_diameter and goes to 印章直径. Swapping two entries on one side only would
    // store values in the wrong columns without any error.
    const QVariantList values = {t.body_path,    t.picture,     t.seal,     t.content_width, t.content_height,
                                 t.content_left, t.content_top, t.paper,    t.orientation,   t.print_width,
                                 t.print_height, t.seal_left,   t.seal_top, t.seal_diameter};
    RowValues out;
    for (int i = 0; i < values.size(); ++i)
        out.append({main_value_columns().at(i), values.at(i)});
    return out;
}

// The local tables as the row layer checks them.
const TableDef &main_table()
{
    static const TableDef t = [] {
        QList<ColumnDef> columns = {{QStringLiteral("编号"), ColumnKind::Text},
                                    {QStringLiteral("模板名称"), ColumnKind::Text}};
        // Columns named here are text and the remaining nine become integers, so a new text column
        // must be added here as well.
        const QStringList texts = {QStringLiteral("RTF路径"), QStringLiteral("证书图片"), QStringLiteral("印章图片"),
                                   QStringLiteral("证书纸型"), QStringLiteral("纸张方向")};
        for (const QString &c : main_value_columns())
            columns.append({c, texts.contains(c) ? ColumnKind::Text : ColumnKind::Integer});
        // The key is the template number, not the ID, which is why the store passes numbers to
        // read_row() and update_row().
        return local_table(kMain, QStringLiteral("编号"), columns, QStringLiteral("ID"));
    }();
    return t;
}

// Keyed by ID, because one template number is shared by all of its item rows.
const TableDef &items_table()
{
    static const TableDef t = local_table(kItems, QStringLiteral("ID"),
                                          {{QStringLiteral("模板编号"), ColumnKind::Text},
                                           {QStringLiteral("项目名称"), ColumnKind::Text},
                                           {QStringLiteral("项目内容"), ColumnKind::Text},
                                           {QStringLiteral("数据字段"), ColumnKind::Text}},
                                          QStringLiteral("ID"));
    return t;
}

RowWrite insert_item(const QSqlDatabase &db, const QString &number, const CertificateItem &item)
{
    return insert_row(db, items_table(),
                      {{QStringLiteral("模板编号"), number},
                       {QStringLiteral("项目名称"), item.name},
                       {QStringLiteral("项目内容"), item.content},
                       {QStringLiteral("数据字段"), stored_field(item.field)}});
}

// Each statement can run again on a file that already has the tables. IF NOT EXISTS also means
// that an edited column list does not alter a table that exists. The unique index on 编号 is what
// makes add() fail on a taken number and fall back to a new one. The item index is not unique, so
// readers order by ID and take the first row.
QStringList certificate_ddl()
{
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS [%1] ([ID] INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "[编号] TEXT NOT NULL, [模板名称] TEXT, [RTF路径] TEXT, [证书图片] TEXT, [印章图片] TEXT, "
                       "[内容宽度] INTEGER, [内容高度] INTEGER, [内容左起] INTEGER, [内容上起] INTEGER, "
                       "[证书纸型] TEXT, [纸张方向] TEXT, [打印宽度] INTEGER, [打印高度] INTEGER, "
                       "[印章左起] INTEGER, [印章上起] INTEGER, [印章直径] INTEGER)")
            .arg(kMain),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS [ux_证书模板编号] ON [%1] ([编号])").arg(kMain),
        QStringLiteral("CREATE TABLE IF NOT EXISTS [%1] ([ID] INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "[模板编号] TEXT NOT NULL, [项目名称] TEXT NOT NULL, [项目内容] TEXT, [数据字段] TEXT)")
            .arg(kItems),
        QStringLiteral("CREATE INDEX IF NOT EXISTS [ix_主体内容模板] ON [%1] ([模板编号], [项目名称])").arg(kItems)};
}

// Walks the fixed name list rather than the caller's items, so a new template gets a row for each
// of the 14 names. With two items passed in, the other twelve rows are stored blank. An item with
// an unknown name is dropped, and of two items with the same name the last one wins. It opens no
// transaction; add() wraps it in its own.
Outcome insert_items(const QSqlDatabase &db, const QString &number, const QList<CertificateItem> &items)
{
    for (const QString &name : certificate_item_names()) {
        CertificateItem item{name, {}, {}};
        for (const CertificateItem &i : items)
            if (i.name == name)
                item = i;
        if (const RowWrite w = insert_item(db, number, item); !w.ok)
            return Outcome::failure(w.message);
    }
    return Outcome::success();
}

} // namespace

// The names are stored in the item rows and used to find them again. Renaming an entry therefore
// leaves existing rows unread, and the order here is the order in which items() returns its list.
const QStringList &certificate_item_names()
{
    static const QStringList names = {
        QStringLiteral("抬头内容"),  QStringLiteral("抬头称谓"), QStringLiteral("落款名称"), QStringLiteral("落款时间"),
        QStringLiteral("正文1"),     QStringLiteral("正文2"),    QStringLiteral("正文3"),    QStringLiteral("正文4"),
        QStringLiteral("正文5"),     QStringLiteral("正文6"),    QStringLiteral("正文7"),    QStringLiteral("正文8"),
        QStringLiteral("附加内容1"), QStringLiteral("附加内容2")};
    return names;
}

// A field stored with an item is used by certificate_item_text() as a column name of 文章信息表, so a
// new entry must match a column there to print anything.
const QStringList &certificate_data_fields()
{
    static const QStringList fields = {QStringLiteral("无"),       QStringLiteral("作者姓名"),
                                       QStringLiteral("作者单位"), QStringLiteral("文章标题"),
                                       QStringLiteral("发表刊物"), QStringLiteral("安排刊期")};
    return fields;
}

// Millimetres, with the longer side first, so each entry describes a sheet lying on its side. The
// custom entry also carries a size, 240 by 170, as its starting value.
const QList<PaperSize> &certificate_paper_sizes()
{
    static const QList<PaperSize> sizes = {{QStringLiteral("A5 210*148 mm"), 210, 148},
                                           {QStringLiteral("16开 250*180 mm"), 250, 180},
                                           {QStringLiteral("16开长 225*180 mm"), 225, 180},
                                           {QStringLiteral("大16开 308*215 mm"), 308, 215},
                                           {QStringLiteral("20开 220*152 mm"), 220, 152},
                                           {QStringLiteral("大20开 238*170 mm"), 238, 170},
                                           {QStringLiteral("B5 257*182 mm"), 257, 182},
                                           {QStringLiteral("A4 297*210 mm"), 297, 210},
                                           {QStringLiteral("10开 289*210 mm"), 289, 210},
                                           {QStringLiteral("8开 345*240 mm"), 345, 240},
                                           {QStringLiteral("32开 180*130 mm"), 180, 130},
                                           {QStringLiteral("长32开 190*120 mm"), 190, 120},
                                           {QStringLiteral("小方形 205*195 mm"), 205, 195},
                                           {QStringLiteral("大方形 235*225 mm"), 235, 225},
                                           {QStringLiteral("自定义"), 240, 170}};
    return sizes;
}

// Matches the whole text exactly: "A4 297*210 mm" gives 297 by 210, while "A4" alone gives
// nullopt.
std::optional<PaperSize> certificate_paper_size(const QString &text)
{
    for (const PaperSize &p : certificate_paper_sizes())
        if (p.text == text)
            return p;
    return std::nullopt;
}

QString certificate_store_path()
{
    return local_data_path(QStringLiteral("mb.db"));
}

// Whether the file exists must be asked before the store opens it, since opening can create it.
// Members are initialised in the order the class declares them, not in the order written here, so
// created_ has to stay declared ahead of store_.
CertificateStore::CertificateStore(const QString &path)
    : created_(!QFileInfo::exists(path))
    , store_(path, certificate_ddl())
{
}

// The number is only a proposal: if MB001 is taken, add() stores the template under a new number.
// Calling this twice therefore adds a second copy instead of failing. Values not set here keep the
// defaults of CertificateTemplate.
CertificateResult CertificateStore::add_shipped_template()
{
    CertificateTemplate t;
    t.number = QStringLiteral("MB001");
    t.name = QStringLiteral("荣誉证书");
    // Right of the text, which ends at 170 mm: the opaque seal beside the
    // right-aligned signing date, never over it.
    t.seal_left = 172;
    t.seal_top = 80;
    // Each entry is name, fixed content, data field. The 正文 pieces read in order as one sentence,
    // with fixed text between article fields. The title marks are split over neighbours: 正文1 ends
    // with the opening mark and 正文3 begins with the closing one, so edit such pieces together.
    const QList<CertificateItem> items = {
        {QStringLiteral("抬头内容"), QString(), QStringLiteral("作者姓名")},
        {QStringLiteral("抬头称谓"), QStringLiteral("老师"), QString()},
        {QStringLiteral("落款名称"), QStringLiteral("稿件服务中心"), QString()},
        {QStringLiteral("落款时间"), QString(), QString()},
        {QStringLiteral("正文1"), QStringLiteral("您的论文《"), QString()},
        {QStringLiteral("正文2"), QString(), QStringLiteral("文章标题")},
        {QStringLiteral("正文3"), QStringLiteral("》已在《"), QString()},
        {QStringLiteral("正文4"), QString(), QStringLiteral("发表刊物")},
        {QStringLiteral("正文5"), QStringLiteral("》"), QString()},
        {QStringLiteral("正文6"), QString(), QStringLiteral("安排刊期")},
        {QStringLiteral("正文7"), QStringLiteral("正式发表，经评审被评为优秀论文。特发此证，以资鼓励。"), QString()},
        {QStringLiteral("正文8"), QString(), QString()},
        {QStringLiteral("附加内容1"), QStringLiteral("（本证书可凭文章编号查验）"), QString()},
        {QStringLiteral("附加内容2"), QString(), QString()}};
    return add(t, items);
}

// Ordered by ID, so templates appear in the order they were added. A closed store and a failed
// query both give an empty list, which callers cannot tell from a store without templates.
QList<QPair<QString, QString>> CertificateStore::list() const
{
    QList<QPair<QString, QString>> out;
    if (!is_open())
        return out;
    Sql q(db());
    if (!q.exec(QStringLiteral("SELECT [编号], [模板名称] FROM [%1] ORDER BY [ID]").arg(kMain)))
        return out;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

// Gives nullopt for a closed store as well as for a row that could not be read; save() uses this
// as its check that the template exists.
std::optional<CertificateTemplate> CertificateStore::load(const QString &number) const
{
    if (!is_open())
        return std::nullopt;
    const Fetched<Row> row = read_row(db(), main_table(), number);
    if (!row.has_value())
        return std::nullopt;
    const Row &r = *row;
    // Narrows the row layer's whole number to the int that the template's measures use.
    const auto whole = [&r](const char16_t *column) { return int(r.whole(QString::fromUtf16(column))); };
    CertificateTemplate t;
    t.number = r.text(QStringLiteral("编号"));
    t.name = r.text(QStringLiteral("模板名称"));
    t.body_path = r.text(QStringLiteral("RTF路径"));
    t.picture = r.text(QStringLiteral("证书图片"));
    t.seal = r.text(QStringLiteral("印章图片"));
    t.content_width = whole(u"内容宽度");
    t.content_height = whole(u"内容高度");
    t.content_left = whole(u"内容左起");
    t.content_top = whole(u"内容上起");
    t.paper = r.text(QStringLiteral("证书纸型"));
    t.orientation = r.text(QStringLiteral("纸张方向"));
    t.print_width = whole(u"打印宽度");
    t.print_height = whole(u"打印高度");
    t.seal_left = whole(u"印章左起");
    t.seal_top = whole(u"印章上起");
    t.seal_diameter = whole(u"印章直径");
    return t;
}

// Returns one item per known name in the fixed order, even for a closed store or an unknown
// number, where content and field stay empty. Callers can rely on the length and the order of the
// list.
QList<CertificateItem> CertificateStore::items(const QString &number) const
{
    QList<CertificateItem> out;
    for (const QString &name : certificate_item_names()) {
        CertificateItem item{name, {}, {}};
        if (is_open()) {
            Sql q(db());
            // If a name has several rows, the one with the lowest ID counts. save() picks its row
            // by the same order, so what is read here is what gets updated there.
            if (q.exec(QStringLiteral("SELECT [项目内容], [数据字段] FROM [%1] WHERE [模板编号] = ? AND [项目名称] = ? "
                                      "ORDER BY [ID]")
                           .arg(kItems),
                       {number, name})
                && q.next()) {
                item.content = q.value(0).toString();
                item.field = q.value(1).toString();
            }
        }
        out.append(item);
    }
    return out;
}

// Serves as a proposal to show before adding; the number finally stored is the one add() reports.
// Empty when the store is closed.
QString CertificateStore::next_number() const
{
    if (!is_open())
        return {};
    return next_key(db(), key_formats::certificate_template()).key;
}

// Writes the main row and its item rows as one unit. Callers must go on with the number in the
// result, not the one they passed in, because the two can differ. A closed store returns the
// untouched result without a message.
CertificateResult CertificateStore::add(const CertificateTemplate &t, const QList<CertificateItem> &items)
{
    CertificateResult r;
    if (!is_open())
        return r;
    if (t.name.isEmpty()) {
        r.message = certificate_texts::kNameNeeded;
        return r;
    }
    // The failure paths below return before commit(), so a main row is not committed without its
    // items.
    Transaction tx(db());
    RowValues values = {{QStringLiteral("模板名称"), t.name}};
    values << main_values(t);
    // The number the dialog showed, unless another window took it meanwhile.
    QString number;
    RowValues proposed = {{QStringLiteral("编号"), t.number}};
    proposed << values;
    // A failed insert of whatever cause leads to the second route, not just a duplicate. If MB001
    // is already taken, the unique index refuses the row and a number from the key format is used.
    // Only a failure of that second insert is reported.
    if (!t.number.isEmpty() && insert_row(db(), main_table(), proposed).ok) {
        number = t.number;
    } else {
        const RowWrite k = insert_row_with_new_key(db(), main_table(), key_formats::certificate_template(), values);
        if (!k.ok) {
            r.message = k.message;
            return r;
        }
        number = k.key;
    }
    // Uses the number actually stored, since t.number may belong to another template at this
    // point.
    if (const Outcome inserted = insert_items(db(), number, items); !inserted) {
        r.message = inserted.message;
        return r;
    }
    // The commit can fail as well, so ok and the number are set only after it.
    if (QString error; !tx.commit(&error)) {
        r.message = error;
        return r;
    }
    r.ok = true;
    r.number = number;
    return r;
}

// Overwrites an existing template and never creates one. The name in t is ignored; changing it is
// up to rename(). Unlike add(), it touches only the items passed in and leaves the template's
// other item rows as they are.
CertificateResult CertificateStore::save(const QString &number, const CertificateTemplate &t,
                                         const QList<CertificateItem> &items)
{
    CertificateResult r;
    if (!is_open() || number.isEmpty() || !load(number)) {
        r.message = certificate_texts::kNoTemplate;
        return r;
    }
    Transaction tx(db());
    QString error;
    if (const RowWrite w = update_row(db(), main_table(), number, main_values(t)); !w.ok) {
        r.message = w.message;
        return r;
    }
    for (const CertificateItem &item : items) {
        Sql q(db());
        // Finds the row to update for this item. A template that lacks a row for the name gets one
        // inserted instead, and an item listed twice updates the same row, so the later one wins.
        if (!q.exec(QStringLiteral("SELECT [ID] FROM [%1] WHERE [模板编号] = ? AND [项目名称] = ? ORDER BY [ID]")
                        .arg(kItems),
                    {number, item.name})) {
            r.message = q.error_text();
            return r;
        }
        const QVariant id = q.next() ? q.value(0) : QVariant();
        // The ID is already copied out, so the read can be closed before the same table is
        // written.
        q.finish();
        const RowWrite w = id.isValid() ? update_row(db(), items_table(), id,
                                                     {{QStringLiteral("项目内容"), item.content},
                                                      {QStringLiteral("数据字段"), stored_field(item.field)}})
                                        : insert_item(db(), number, item);
        if (!w.ok) {
            r.message = w.message;
            return r;
        }
    }
    if (!tx.commit(&error)) {
        r.message = error;
        return r;
    }
    r.ok = true;
    r.number = number;
    r.message = certificate_texts::kSaved;
    return r;
}

// The chain stops at the first step that fails, and that step's text ends up in error. The commit
// is reached only when both deletes went through.
CertificateResult CertificateStore::remove(const QString &number)
{
    CertificateResult r;
    if (!is_open())
        return r;
    Transaction tx(db());
    QString error;
    // The items go with their template, or a later template given the same
    // number would read them back.
    if (!exec_sql(db(), QStringLiteral("DELETE FROM [%1] WHERE [模板编号] = ?").arg(kItems), {number}, &error)
        || !exec_sql(db(), QStringLiteral("DELETE FROM [%1] WHERE [编号] = ?").arg(kMain), {number}, &error)
        || !tx.commit(&error)) {
        r.message = error;
        return r;
    }
    r.ok = true;
    return r;
}

// The two name checks come before the store is looked at, so their messages appear even when it is
// closed. old_name is taken from the caller and not read back; the comparison is exact, so a
// change of letter case counts as a new name. A single statement needs no transaction of its own.
CertificateResult CertificateStore::rename(const QString &number, const QString &old_name, const QString &new_name)
{
    CertificateResult r;
    if (new_name.isEmpty()) {
        r.message = certificate_texts::kNewNameEmpty;
        return r;
    }
    if (new_name == old_name) {
        r.message = certificate_texts::kNotChanged;
        return r;
    }
    if (!is_open())
        return r;
    const RowWrite w = update_row(db(), main_table(), number, {{QStringLiteral("模板名称"), new_name}});
    if (!w.ok) {
        r.message = w.message;
        return r;
    }
    // The update can succeed without matching a row, for instance when the template was deleted in
    // another window. Without this test that would be reported as renamed.
    if (w.changed < 1) {
        r.message = certificate_texts::kNoTemplate;
        return r;
    }
    r.ok = true;
    r.message = certificate_texts::kRenamed;
    return r;
}

// A data field takes precedence over fixed content. In the shipped template 抬头称谓 has no field and
// prints 老师, while 正文2 names 文章标题 and prints that column of the given article. If an item has
// both, its content is ignored.
QString certificate_item_text(const QSqlDatabase &db, const CertificateItem &item, const QString &article_number)
{
    if (item.field.isEmpty() || item.field == certificate_texts::kNone)
        return item.content;
    // The field name comes from a local file: only real manuscript columns.
    if (!is_known_column(QStringLiteral("文章信息表"), item.field))
        return {};
    // What a hidden column would put on paper is left empty.
    if (is_column_masked(item.field))
        return {};
    // A column name cannot be bound as a parameter, so it is quoted into the statement, and the
    // column check above has to come first. The article number is bound as usual.
    return shown_value_text(query_scalar(
        db, QStringLiteral("SELECT %1 FROM [文章信息表] WHERE [文章编号] = ?").arg(quote_identifier(item.field)),
        {article_number}));
}

// For a masked column this returns the mask text, whereas certificate_item_text() returns an empty
// text. Use that one for what goes onto the certificate.
QString article_author(const QSqlDatabase &db, const QString &article_number)
{
    if (is_column_masked(QStringLiteral("作者姓名")))
        return kMaskedText;
    return query_scalar(db, QStringLiteral("SELECT [作者姓名] FROM [文章信息表] WHERE [文章编号] = ?"),
                        {article_number})
        .toString();
}

// Maps a relative path to a file in the data folder and fills it from the resources if it is
// absent. For example, report/x.rtf is copied from :/printing/report/x.rtf to report/x.rtf below
// the data folder.
QString ensure_shipped_file(const QString &relative_path)
{
    // Has to run before the copy below reads from :/printing/.
    init_printing_resources();
    const QStringList parts = relative_path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList clean;
    // Cleaned part by part, so that the slashes between the folders survive. The cleaned path is
    // used for both source and target, so a shipped file must be named in a way that cleaning
    // leaves unchanged.
    for (const QString &part : parts)
        clean << clean_file_name(part);
    const QString relative = clean.join(QLatin1Char('/'));
    const QString target = QDir(data_dir()).filePath(relative);
    // An existing file is left alone, which keeps the user's edits; deleting it brings the shipped
    // one back on the next call. Targets outside the data folder are not created.
    if (!QFileInfo::exists(target) && path_is_inside(data_dir(), target)) {
        // QFile::copy() does not create folders, so the target's folder has to exist first.
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(QStringLiteral(":/printing/") + relative, target);
        // Resources copy read-only; the user edits the copy.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    // The path is returned even if the copy failed, so it is no proof that the file exists.
    return target;
}

// Adds the report folder itself, so callers pass a bare file name.
QString ensure_report_file(const QString &file_name)
{
    return ensure_shipped_file(QStringLiteral("report/") + clean_file_name(file_name));
}

QString certificate_help_path()
{
    return ensure_shipped_file(QStringLiteral("zshelp.txt"));
}

// Like the other default paths below, asking for it can create the file in the data folder.
QString certificate_default_body()
{
    return ensure_report_file(QStringLiteral("证书内容模板.rtf"));
}

QString certificate_default_picture()
{
    return ensure_shipped_file(QStringLiteral("证书样图/荣誉证书32开2.jpg"));
}

QString certificate_default_seal()
{
    return ensure_shipped_file(QStringLiteral("电子印章/Quelmar图章.jpg"));
}

QString notice_default_body()
{
    return ensure_report_file(QStringLiteral("用稿通知正文模板.rtf"));
}

// Two semicolons separate the entries of a Qt file dialog filter; the first one is preselected
// unless the caller chooses another.
QString body_file_filter()
{
    return QStringLiteral("RTF文件 (*.rtf);;文本文件 (*.txt)");
}

} // namespace manudesk
