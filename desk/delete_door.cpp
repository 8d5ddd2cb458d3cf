/*
 * Runs one delete in three stages, any of which can end it: plan_delete() builds a plan from the
 * rows shown, the user confirms the plan's question, and run_delete() carries out that same plan.
 */
#include "desk/delete_door.h"

#include "desk/dialogs.h"

namespace manudesk {

DeleteAnswer ask_and_delete(QWidget *parent, const QSqlDatabase &db, const DeleteTable &table,
                            const QList<ShownRow> &shown, const QString &question, const QString &failure,
                            const QString &nothing, const QString &title)
{
    const DeletePlan plan = plan_delete(db, table, shown, question, nothing);
    if (!plan) {
        if (plan.is_refused())
            Dialogs::information(parent, plan.message);
        else
            Dialogs::warning(parent, failure + plan.message);
        return DeleteAnswer::NotDeleted;
    }
    if (!Dialogs::ok_cancel(parent, plan.question, title))
        return DeleteAnswer::Cancelled;
    const DeleteDone done = run_delete(db, plan);
    if (done.kind() == Outcome::Kind::Failed) {
        Dialogs::warning(parent, failure + done.message);
        return DeleteAnswer::NotDeleted;
    }
    // A result that did not fail may still carry a message, shown without the `failure` prefix; ok
    // alone then decides between Deleted and NotDeleted.
    if (!done.message.isEmpty())
        Dialogs::information(parent, done.message);
    return done.ok ? DeleteAnswer::Deleted : DeleteAnswer::NotDeleted;
}

} // namespace manudesk
