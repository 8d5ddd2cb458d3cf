/*
 * Runs the save cycle shared by the stage dialogs. The button leads to save(), which checks the
 * connection and calls the subclass's commit(); commit() reports through finish(), which records
 * the outcome, tells it and closes or keeps the dialog by the rule.
 */
#include "desk/stage_dialog.h"

#include "desk/dialogs.h"
#include "desk/form_widgets.h"
#include "engine/db.h"

#include <QBoxLayout>
#include <QPushButton>

namespace manudesk {

StageDialog::StageDialog(const QString &title, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(title);
    setObjectName(title);
    ready_ = SharedDatabase::ensure_open();
}

void StageDialog::save()
{
    // Without a connection the dialog closes as rejected and commit() never runs, so
    // last_outcome() keeps its earlier value.
    if (!SharedDatabase::ensure_open()) {
        reject();
        return;
    }
    commit();
}

void StageDialog::finish(const Outcome &given, std::optional<Close> close)
{
    Outcome result = given;
    if (result.is_refused() && seen_articles_) {
        // A refusal because another window moved a manuscript is never a
        // dead end: it says where the manuscript stands now, and where the
        // move starts from there the dialog stays for the next save.
        bool renewed = false;
        const QString said = renew_moved_articles(SharedDatabase::db(), kind_, seen_articles_, &renewed);
        if (!said.isEmpty())
            result.message = result.message.isEmpty() ? said : result.message + QLatin1Char('\n') + said;
        // An explicit `close` from the caller still wins over this.
        if (renewed && !close)
            close = Close::Stay;
    }
    // Stored before any message or close, so an opener returning from exec() already finds it.
    last_ = result;
    const Outcome::Kind kind = result.kind();
    const Tell tell = kind == Outcome::Kind::Saved   ? rule_.tell_saved
                    : kind == Outcome::Kind::Refused ? rule_.tell_refused
                                                     : rule_.tell_failed;
    if (!result.message.isEmpty()) {
        if (tell == Tell::Information)
            Dialogs::information(this, result.message);
        else if (tell == Tell::Warning)
            Dialogs::warning(this, result.message);
    }
    // Only a missing `close` falls back to the rule. Stay matches neither branch below, which
    // leaves the form open with its contents.
    if (!close)
        close = kind == Outcome::Kind::Saved   ? rule_.saved
              : kind == Outcome::Kind::Refused ? rule_.refused
                                               : rule_.failed;
    if (*close == Close::Accept)
        accept();
    else if (*close == Close::Reject)
        reject();
}

QPushButton *StageDialog::add_save_button(QBoxLayout *layout, const QList<QWidget *> &after)
{
    QPushButton *button = make_button(QStringLiteral("按钮_保存"), QStringLiteral("保存"), this);
    layout->addLayout(right_aligned_row(QList<QWidget *>{button} + after));
    // Wired to save(), not commit(), so each click passes the connection check first.
    connect(button, &QPushButton::clicked, this, &StageDialog::save);
    return button;
}

} // namespace manudesk
