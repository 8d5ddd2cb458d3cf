#include "partners/partners_register.h"

#include "partners/contact_windows.h"
#include "partners/journal_browser_window.h"
#include "partners/journal_print.h"
#include "partners/journal_windows.h"
#include "partners/journals.h"
#include "partners/people_windows.h"

#include "core/app_state.h"
#include "core/db.h"
#include "core/dialogs.h"
#include "core/list_window.h"
#include "core/openers.h"
#include "core/rights.h"

#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QVariantMap>
#include <QWidget>

namespace manudesk {

namespace {

using namespace contact_titles;
using namespace people_titles;

// One printer for the whole run, so paper settings persist between previews.
QPrinter *session_printer()
{
    static QPrinter *printer = new QPrinter(QPrinter::HighResolution);
    return printer;
}

void register_journal_windows()
{
    WindowOpeners::add(QStringLiteral("期刊查看管理"), [](QWidget *parent, const QVariantMap &) {
        QString why;
        if (!SharedDatabase::ensure_open(&why)) {
            Dialogs::warning(parent, kListConnectionLost.arg(why));
            return;
        }
        auto *w = new JournalBrowserWindow(parent);
        // Its list's first query found the connection gone: that message only.
        if (!SharedDatabase::is_open()) {
            delete w;
            return;
        }
        w->setAttribute(Qt::WA_DeleteOnClose);
        show_window(w);
    }, cmd::期刊管理);
    WindowOpeners::add(QStringLiteral("期刊信息编辑窗"), [](QWidget *parent, const QVariantMap &args) {
        if (!SharedDatabase::ensure_open())
            return;
        const bool adding = args.value(QStringLiteral("新增"), true).toBool();
        const QString number = args.value(QStringLiteral("期刊编号")).toString();
        if (!adding && raise_record_editor(QStringLiteral("期刊信息编辑窗"), number))
            return;
        auto *w = new JournalEditorWindow(adding, number, parent);
        w->setAttribute(Qt::WA_DeleteOnClose);
        if (!w->ready()) {
            delete w;
            return;
        }
        if (adding) {
            w->exec();
        } else {
            register_record_editor(w, QStringLiteral("期刊信息编辑窗"), number);
            w->show();
        }
    }, cmd::期刊信息维护);
    WindowOpeners::add(QStringLiteral("期刊详情"), [](QWidget *parent, const QVariantMap &args) {
        JournalCardWindow w(arg_or_handed_over(args, QStringLiteral("期刊编号"), app_state().current_journal_number),
                            parent);
        if (w.ready())
            w.exec();
    });
    WindowOpeners::add(QStringLiteral("期刊基础信息配置"), [](QWidget *parent, const QVariantMap &) {
        if (!SharedDatabase::ensure_open())
            return;
        LookupListsWindow w(parent);
        w.exec();
    }, cmd::期刊信息维护);
    WindowOpeners::add(QStringLiteral("期刊收录平台"), [](QWidget *parent, const QVariantMap &args) {
        PlatformsWindow w(arg_or_handed_over(args, QStringLiteral("期刊编号"), app_state().current_journal_number),
                          parent);
        w.exec();
    });
}

void register_contact_windows()
{
    // Journal contact data is the administrator's: every door runs the same test.
    WindowOpeners::add(kContactDirectory, [](QWidget *parent, const QVariantMap &) {
        if (!SharedDatabase::ensure_open())
            return;
        ContactDirectoryWindow w(parent);
        w.exec();
    }, cmd::期刊信息维护);
    WindowOpeners::add(
        kContactEditor,
        [](QWidget *parent, const QVariantMap &args) {
            ContactEditorWindow w(
                args.value(QStringLiteral("新增"), true).toBool(),
                arg_or_handed_over(args, QStringLiteral("联系人编号"), app_state().current_contact_number), parent);
            w.exec();
        },
        cmd::期刊信息维护);
    WindowOpeners::add(kContactCard, [](QWidget *parent, const QVariantMap &args) {
        ContactCardWindow w(arg_or_handed_over(args, QStringLiteral("联系人编号"), app_state().current_contact_number),
                            parent);
        w.exec();
    });
    WindowOpeners::add(
        kQuotations,
        [](QWidget *parent, const QVariantMap &args) {
            QuotationWindow w(arg_or_handed_over(args, QStringLiteral("期刊编号"), app_state().current_journal_number),
                              parent);
            w.exec();
        },
        cmd::期刊信息维护);
    WindowOpeners::add(
        kQuotationEditor,
        [](QWidget *parent, const QVariantMap &args) {
            QuotationEditorWindow w(
                args.value(QStringLiteral("新增"), true).toBool(),
                arg_or_handed_over(args, QStringLiteral("期刊编号"), app_state().current_journal_number),
                arg_or_handed_over(args, QStringLiteral("报价ID"), app_state().current_quote_id), parent);
            w.exec();
        },
        cmd::期刊信息维护);
    WindowOpeners::add(kAccountDirectory, [](QWidget *parent, const QVariantMap &args) {
        if (!SharedDatabase::ensure_open())
            return;
        AccountDirectoryWindow w(
            arg_or_handed_over(args, QStringLiteral("期刊编号"), app_state().current_journal_number), parent);
        w.exec();
    }, cmd::期刊信息维护);
    WindowOpeners::add(kAccountEditor, [](QWidget *parent, const QVariantMap &args) {
        if (!SharedDatabase::ensure_open())
            return;
        AccountEditorWindow w(arg_or_handed_over(args, QStringLiteral("期刊编号"), app_state().current_journal_number),
                              parent);
        w.exec();
    }, cmd::期刊信息维护);
}

void register_people_windows()
{
    WindowOpeners::add(kAuthorDirectory, [](QWidget *parent, const QVariantMap &) {
        if (!SharedDatabase::ensure_open())
            return;
        auto *w = new AuthorDirectoryWindow(parent);
        w->setAttribute(Qt::WA_DeleteOnClose);
        show_window(w);
    }, cmd::作者管理);
    WindowOpeners::add(kAuthorEditor, [](QWidget *parent, const QVariantMap &args) {
        const bool registration = args.value(QStringLiteral("模式")).toString() == QStringLiteral("新稿登记");
        const bool adding = args.value(QStringLiteral("新增"), true).toBool();
        const QString number = args.value(QStringLiteral("编号")).toString();
        const bool changing = !adding && !registration;
        if (changing && raise_record_editor(kAuthorEditor, number))
            return;
        auto *w = new AuthorEditorWindow(adding, number, registration,
                                         registration ? app_state().author_prefill_name : QString(), parent);
        w->setAttribute(Qt::WA_DeleteOnClose);
        if (!w->ready()) {
            delete w;
            return;
        }
        if (changing)
            register_record_editor(w, kAuthorEditor, number);
        w->show();
    });
    WindowOpeners::add(kPicker, [](QWidget *parent, const QVariantMap &args) {
        if (!SharedDatabase::ensure_open())
            return;
        QString name = args.value(QStringLiteral("姓名")).toString();
        if (name.isEmpty() && parent) {
            if (auto *e = parent->findChild<QLineEdit *>(QStringLiteral("编辑框_作者")))
                name = e->text();
        }
        AuthorPickerWindow w(name, parent, parent);
        if (w.ready())
            w.exec();
    });
    WindowOpeners::add(kAgentDirectory, [](QWidget *parent, const QVariantMap &) {
        if (!SharedDatabase::ensure_open())
            return;
        auto *w = new AgentDirectoryWindow(parent);
        w->setAttribute(Qt::WA_DeleteOnClose);
        show_window(w);
    }, cmd::代理管理);
    WindowOpeners::add(kAgentEditor, [](QWidget *parent, const QVariantMap &args) {
        AgentEditorWindow w(args.value(QStringLiteral("新增"), true).toBool(),
                            args.value(QStringLiteral("编号")).toString(), parent);
        w.exec();
    });
}

void register_journal_print()
{
    WindowOpeners::add(kJournalReportTitle, [](QWidget *parent, const QVariantMap &) {
        if (!SharedDatabase::ensure_open())
            return;
        // What the browser lists now: its shown columns and its conditions, every page.
        QStringList columns;
        SqlPart where;
        if (ListWindow *list = parent ? parent->findChild<ListWindow *>() : nullptr) {
            columns = list->visible_columns();
            where = list->conditions();
        } else {
            for (const QString &c : journal_default_columns())
                if (!is_column_masked(c))
                    columns << c;
        }
        const Fetched<PrintedTable> read = journal_print_table(SharedDatabase::db(), columns, where);
        if (!read.ok()) {
            Dialogs::warning(parent, read.error);
            return;
        }
        const PrintedTable &table = *read;
        QPrintPreviewDialog preview(session_printer(), parent);
        preview.setWindowTitle(kJournalReportTitle);
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                         [&table](QPrinter *printer) { paint_printed_table(printer, table); });
        preview.exec();
    });
}

} // namespace

void register_partners_windows()
{
    register_journal_windows();
    register_contact_windows();
    register_people_windows();
    register_journal_print();
}

} // namespace manudesk
