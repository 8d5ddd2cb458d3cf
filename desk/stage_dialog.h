#pragma once
// The base of every dialog that moves manuscripts from one stage to the next
// (review, publication, mailing, ghost-writing): it checks the connection
// when it opens and before each save, owns the 保存 button, and ends every
// save in finish(), which tells the outcome and closes by the dialog's rule.
// A subclass builds its form and writes in commit().

#include "engine/outcome.h"
#include "engine/stage_moves.h"

#include <QDialog>
#include <QList>

#include <optional>

class QBoxLayout;
class QPushButton;

namespace manudesk {

class StageDialog : public QDialog {
    Q_OBJECT
public:
    // What a finished save does with the dialog.
    enum class Close { Accept, Reject, Stay };
    // How a finished save speaks: not at all, as information or as a warning.
    enum class Tell { Nothing, Information, Warning };
    // The dialog's rule: how each kind of outcome is told and closes.
    struct Rule {
        Close saved = Close::Accept;
        Close refused = Close::Stay;
        Close failed = Close::Stay;
        Tell tell_saved = Tell::Information;
        Tell tell_refused = Tell::Information;
        Tell tell_failed = Tell::Information;
    };

    // Titles the dialog (title and object name) and checks the connection.
    explicit StageDialog(const QString &title, QWidget *parent = nullptr);
    // False when the dialog cannot work (no connection, nothing to work on):
    // its opener does not show it.
    bool ready() const { return ready_; }
    // What the last save came to; none before the first.
    const std::optional<Outcome> &last_outcome() const { return last_; }
    // The 保存 button: the connection guard, then commit().
    void save();

protected:
    // Writes what the form holds and reports through finish().
    virtual void commit() = 0;
    // Tells `result` and closes the dialog by the rule; `close` overrides
    // the rule for this outcome. An empty message is not shown (the refusal
    // was told where it was found).
    void finish(const Outcome &result, std::optional<Close> close = std::nullopt);
    // The 保存 button, at the right end of a row under `layout`, followed by
    // `after` (a 取消 button), wired to save().
    QPushButton *add_save_button(QBoxLayout *layout, const QList<QWidget *> &after = {});
    void set_rule(const Rule &rule) { rule_ = rule; }
    // The move this dialog makes and what it saw of its manuscripts: after a
    // refusal, a manuscript moved elsewhere meanwhile is named with where it
    // stands, and where the move starts from there the next save goes on
    // from it (renew_moved_articles).
    void track_moves(MoveKind kind, ArticlesSeen *seen)
    {
        kind_ = kind;
        seen_articles_ = seen;
    }
    bool ready_ = false;

private:
    Rule rule_;
    MoveKind kind_ = MoveKind::NextStage;
    ArticlesSeen *seen_articles_ = nullptr;
    std::optional<Outcome> last_;
};

} // namespace manudesk
