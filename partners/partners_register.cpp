/*
 * Fills the window registry with one opener per partners door: a lambda that takes a parent widget
 * and an argument map and builds the window. Many openers first call SharedDatabase::ensure_open()
 * and stop when it fails. Windows shown without blocking are created with new and delete
 * themselves on close, while most modal ones live on the stack and block in exec(). The journal
 * and author editors first look for an editor already open on the same number.
 * register_partners_windows() runs the four groups and has to be called before these doors can be
 * opened.
 */
#include "partners/partners_register.h"

#include "partners/contact_windows.h"
#include "partners/journal_browser_window.h"
#include "partners/journal_print.h"
#include "partners/journal_windows.h"
#include "partners/journals.h"
#include "partners/people_windows.h"

#include "desk/dialogs.h"
#include "desk/list_window.h"
#include "desk/openers.h"
#include "engine/db.h"
#include "engine/rights.h"

#include <QLineEdit>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QVariantMap>
#include <QWidget>

namespace manudesk {

namespace {

// One printer for the whole run, so paper settings persist between previews.
QPrinter *session_printer()
{
    // Built on the first call and never deleted, so the pointer stays valid for every later
    // preview.
    static QPrinter *printer = new QPrinter(QPrinter::HighResolution);
    return printer;
}

void register_journal_windows()
{
    WindowOpeners::add(
        door::期刊查看管理,
        [](QWidget *parent, const QVariantMap &) {
            QString why;
            // The reason lands in why and is shown here, so no browser window is built without a
            // connection.
            if (!SharedDatabase::ensure_open(&why)) {
                Dialogs::warning(parent, kListConnectionLost.arg(why));
                return;
            }
            auto *w = new JournalBrowserWindow(parent);
            // Its list's first query found the connection gone: that message only.
            if (!SharedDatabase::is_open()) {
                // The window was never shown and has no WA_DeleteOnClose yet, so it has to be
                // freed by hand.
                delete w;
                return;
            }
            // Nothing here keeps the pointer after the lambda returns; closing the window is what
            // frees it.
            w->setAttribute(Qt::WA_DeleteOnClose);
            show_window(w);
        },
        cmd::期刊管理);
    WindowOpeners::add(
        door::期刊信息编辑窗,
        [](QWidget *parent, const QVariantMap &args) {
            const auto [adding, number] = JournalEditorArgs::from(args);
            if (!SharedDatabase::ensure_open())
                return;
            // When an editor for this number is already open it is raised and no second one is
            // built. A new journal skips the test, as it has no stored record to match.
            if (!adding && raise_record_editor(door::期刊信息编辑窗, number))
                return;
            auto *w = new JournalEditorWindow(adding, number, parent);
            w->setAttribute(Qt::WA_DeleteOnClose);
            // WA_DeleteOnClose acts only on a close, so a window that failed to get ready is
            // deleted explicitly before it is shown.
            if (!w->ready()) {
                delete w;
                return;
            }
            if (adding) {
                // Blocks until the dialog closes, after which WA_DeleteOnClose has it deleted: w
                // must not be used past this call.
                w->exec();
            } else {
                // Only editors of existing journals are registered, under the same door and number
                // that raise_record_editor() is asked for above.
                register_record_editor(w, door::期刊信息编辑窗, number);
                w->show();
            }
        },
        cmd::期刊信息维护);
    WindowOpeners::add(door::期刊详情, [](QWidget *parent, const QVariantMap &args) {
        // On the stack, because exec() returns only after the card is closed; an unready card is
        // simply dropped at the end of the scope.
        JournalCardWindow w(JournalArgs::from(args).number, parent);
        if (w.ready())
            w.exec();
    });
    WindowOpeners::add(
        door::期刊基础信息配置,
        [](QWidget *parent, const QVariantMap &) {
            if (!SharedDatabase::ensure_open())
                return;
            LookupListsWindow w(parent);
            w.exec();
        },
        cmd::期刊信息维护);
    WindowOpeners::add(door::期刊收录平台, [](QWidget *parent, const QVariantMap &args) {
        PlatformsWindow w(JournalArgs::from(args).number, parent);
        w.exec();
    });
}

void register_contact_windows()
{
    // Journal contact data is the administrator's: every door runs the same test.
    WindowOpeners::add(
        door::期刊联系人管理,
        [](QWidget *parent, const QVariantMap &) {
            if (!SharedDatabase::ensure_open())
                return;
            ContactDirectoryWindow w(parent);
            w.exec();
        },
        cmd::期刊信息维护);
    WindowOpeners::add(
        door::添加修改期刊联系人,
        [](QWidget *parent, const QVariantMap &args) {
            const ContactEditorArgs a = ContactEditorArgs::from(args);
            // The opener only unpacks the arguments; building and showing the editor is left to
            // open_contact_editor().
            open_contact_editor(parent, a.adding, a.number);
        },
        cmd::期刊信息维护);
    WindowOpeners::add(door::期刊联系人详情, [](QWidget *parent, const QVariantMap &args) {
        ContactCardWindow w(ContactArgs::from(args).number, parent);
        w.exec();
    });
    WindowOpeners::add(
        door::期刊报价查看,
        [](QWidget *parent, const QVariantMap &args) {
            QuotationWindow w(JournalArgs::from(args).number, parent);
            w.exec();
        },
        cmd::期刊信息维护);
    WindowOpeners::add(
        door::期刊报价编辑,
        [](QWidget *parent, const QVariantMap &args) {
            const QuotationEditorArgs a = QuotationEditorArgs::from(args);
            QuotationEditorWindow w(a.adding, a.journal, a.quote_id, parent);
            w.exec();
        },
        cmd::期刊信息维护);
    WindowOpeners::add(
        door::期刊账号管理,
        [](QWidget *parent, const QVariantMap &args) {
            const QString journal = JournalArgs::from(args).number;
            if (!SharedDatabase::ensure_open())
                return;
            AccountDirectoryWindow w(journal, parent);
            w.exec();
        },
        cmd::期刊信息维护);
    WindowOpeners::add(
        door::添加修改期刊账户,
        [](QWidget *parent, const QVariantMap &args) {
            const QString journal = JournalArgs::from(args).number;
            if (!SharedDatabase::ensure_open())
                return;
            // Reached only with an open connection; the account editor gets the journal number,
            // not an account.
            open_account_editor(parent, journal);
        },
        cmd::期刊信息维护);
}

void register_people_windows()
{
    WindowOpeners::add(
        door::作者管理,
        [](QWidget *parent, const QVariantMap &) {
            if (!SharedDatabase::ensure_open())
                return;
            auto *w = new AuthorDirectoryWindow(parent);
            w->setAttribute(Qt::WA_DeleteOnClose);
            show_window(w);
        },
        cmd::作者管理);
    WindowOpeners::add(door::添加或修改作者信息, [](QWidget *parent, const QVariantMap &args) {
        const AuthorEditorArgs a = AuthorEditorArgs::from(args);
        // True only for an existing author opened for editing. With adding false and
        // for_registration true it is false, so that editor is neither looked up nor registered as
        // a record editor.
        const bool changing = !a.adding && !a.for_registration;
        if (changing && raise_record_editor(door::添加或修改作者信息, a.number))
            return;
        // The name is handed on only for a registration; in the other cases the editor gets an
        // empty string.
        auto *w = new AuthorEditorWindow(a.adding, a.number, a.for_registration,
                                         a.for_registration ? a.name : QString(), parent);
        w->setAttribute(Qt::WA_DeleteOnClose);
        if (!w->ready()) {
            delete w;
            return;
        }
        // Uses the same condition as the raise test above, so every editor that test can find was
        // registered here.
        if (changing)
            register_record_editor(w, door::添加或修改作者信息, a.number);
        w->show();
    });
    WindowOpeners::add(door::选择作者对话窗, [](QWidget *parent, const QVariantMap &args) {
        QString name = AuthorPickerArgs::from(args).name;
        if (!SharedDatabase::ensure_open())
            return;
        // A name in the arguments wins. Otherwise the text comes from the parent's line edit with
        // this object name, searched through all its descendants; without such a field the name
        // stays empty. Renaming that widget would silently break the lookup.
        if (name.isEmpty() && parent) {
            if (auto *e = parent->findChild<QLineEdit *>(QStringLiteral("编辑框_作者")))
                name = e->text();
        }
        AuthorPickerWindow w(name, parent, parent);
        if (w.ready())
            w.exec();
    });
    WindowOpeners::add(
        door::代理管理,
        [](QWidget *parent, const QVariantMap &) {
            if (!SharedDatabase::ensure_open())
                return;
            auto *w = new AgentDirectoryWindow(parent);
            w->setAttribute(Qt::WA_DeleteOnClose);
            show_window(w);
        },
        cmd::代理管理);
    WindowOpeners::add(door::添加修改下级合作人, [](QWidget *parent, const QVariantMap &args) {
        const AgentEditorArgs a = AgentEditorArgs::from(args);
        open_agent_editor(parent, a.adding, a.number);
    });
}

void register_journal_print()
{
    WindowOpeners::add(door::期刊信息报表, [](QWidget *parent, const QVariantMap &) {
        if (!SharedDatabase::ensure_open())
            return;
        // What the browser lists now: its shown columns and its conditions, every page.
        QStringList columns;
        // Stays as constructed when no list window is found, so the fallback report takes no
        // conditions from a browser.
        SqlPart where;
        if (ListWindow *list = parent ? parent->findChild<ListWindow *>() : nullptr) {
            columns = list->visible_columns();
            where = list->conditions();
        } else {
            for (const QString &c : journal_default_columns())
                if (!is_column_masked(c))
                    columns << c;
        }
        // The whole table is read before the preview opens, so a failed read gives a warning
        // instead of an empty preview.
        const Fetched<PrintedTable> read = journal_print_table(SharedDatabase::db(), columns, where);
        if (!read.ok()) {
            Dialogs::warning(parent, read.error);
            return;
        }
        // A reference into read, which outlives the blocking exec() below; the paint lambda
        // depends on that.
        const PrintedTable &table = *read;
        QPrintPreviewDialog preview(session_printer(), parent);
        preview.setWindowTitle(kJournalReportTitle);
        // The preview can ask for painting several times, for example after a change of paper.
        // Each pass draws the same table again without another query.
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                         [&table](QPrinter *printer) { paint_printed_table(printer, table); });
        preview.exec();
    });
}

} // namespace

// The groups share no door, so the order of these four calls does not matter.
void register_partners_windows()
{
    register_journal_windows();
    register_contact_windows();
    register_people_windows();
    register_journal_print();
}

} // namespace manudesk
