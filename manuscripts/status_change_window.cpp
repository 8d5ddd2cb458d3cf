/*
 * Implements three modal dialogs that collect input, ask for confirmation and show the outcome,
 * while the checks and writes sit in the command functions of status_change.h. The status and
 * batch dialogs read a snapshot of their manuscripts in the constructor and hand it to the command
 * on save, so the command can refuse a manuscript that has changed since. Both check the
 * connection again before writing, because it may be lost while the dialog is open. The author
 * list dialog does all its reading in its constructor and writes nothing.
 */
#include "manuscripts/status_change_window.h"
#include "desk/form_widgets.h"

#include "desk/dialogs.h"
#include "engine/app_state.h"
#include "engine/db.h"
#include "manuscripts/overview.h"
#include "manuscripts/status_change.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace manudesk {

namespace {
namespace X = status_change_texts;

} // namespace

// --- 改变稿件状态 -----------------------------------------------------------------------------

StatusChangeWindow::StatusChangeWindow(QWidget *parent, const QString &article_number, const QString &article_title)
    : QDialog(parent)
    , number_(article_number)
    , title_(article_title)
{
    setWindowTitle(X::kStatusTitle);
    setModal(true);
    // The move starts from what the manuscript holds when the window opens.
    if (SharedDatabase::ensure_open())
        seen_ = read_articles_seen(SharedDatabase::db(), {number_});

    auto *number = named(new QLabel(QStringLiteral("编号：") + number_, this), QStringLiteral("标签2"));
    auto *title = named(new QLabel(QStringLiteral("题目：") + title_, this), QStringLiteral("标签3"));
    title->setWordWrap(true);
    auto *target = named(new QLabel(X::kTargetLabel, this), QStringLiteral("标签1"));
    status_ = named(new QComboBox(this), QStringLiteral("组合框1"));
    status_->addItems(offered_statuses());
    // The box is not editable, so this selects the matching entry of offered_statuses(). The two
    // must agree, or the first status stays selected.
    status_->setCurrentText(kInitialOfferedStatus);
    auto *ok = make_button(QStringLiteral("按钮1"), QStringLiteral("确定"), this);
    connect(ok, &QPushButton::clicked, this, &StatusChangeWindow::save);

    auto *row = new QHBoxLayout;
    row->addWidget(target);
    row->addWidget(status_, 1);
    row->addWidget(ok);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(number);
    layout->addWidget(title);
    layout->addLayout(row);
    resize(420, 140);
}

// Cancelling the question or a refused change leaves the dialog open for another choice. A lost
// connection closes it as rejected.
void StatusChangeWindow::save()
{
    const QString status = status_->currentText();
    if (!Dialogs::ok_cancel(this, X::status_confirm_text(status)))
        return;
    if (!SharedDatabase::ensure_open()) {
        reject();
        return;
    }
    const CommandResult r = change_article_status(SharedDatabase::db(), number_, status, seen_);
    if (!r.ok) {
        Dialogs::warning(this, r.message);
        return;
    }
    // Reached only after a successful change, so a refused move never alters the snapshot.
    seen_.moved({number_}, status);
    accept();
}

// --- 批量修改字段值 ---------------------------------------------------------------------------

BatchFieldWindow::BatchFieldWindow(QWidget *parent, const QStringList &numbers)
    : QDialog(parent)
    , numbers_(unique_numbers(numbers))
{
    setWindowTitle(X::kBatchTitle);
    setModal(true);
    // Without a connection the widgets are still built, but seen_ stays empty and ready() returns
    // false. The opener has to check ready() before showing the window.
    usable_ = SharedDatabase::ensure_open();
    // The save changes only the manuscripts read here.
    if (usable_)
        seen_ = read_articles_seen(SharedDatabase::db(), numbers_);

    column_ = named(new QComboBox(this), QStringLiteral("组合框_字段名称"));
    column_->addItems(batch_field_columns());
    // Takes effect only when batch_field_columns() offers this column to the user. Otherwise the
    // first offered column stays selected.
    column_->setCurrentText(X::kDefaultColumn);
    value_ = make_edit(QStringLiteral("编辑框_字段值"), this);
    auto *ok = make_button(QStringLiteral("按钮_确定修改"), QStringLiteral("确定修改"), this);
    connect(ok, &QPushButton::clicked, this, &BatchFieldWindow::apply);
    auto *warning = named(new QLabel(X::kWarning, this), QStringLiteral("标签3"));
    warning->setWordWrap(true);
    warning->setStyleSheet(QStringLiteral("color: #c00000;"));

    auto *form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("字段名称"), this), 0, 0);
    form->addWidget(column_, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("字段值"), this), 1, 0);
    form->addWidget(value_, 1, 1);
    form->addWidget(ok, 1, 2);
    form->setColumnStretch(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(warning);
    resize(460, 150);
}

void BatchFieldWindow::apply()
{
    const QString text = value_->text();
    // Only a text of length zero stops here. Blanks pass on to prepare_batch_field().
    if (text.isEmpty()) {
        Dialogs::information(this, X::kValueEmpty);
        return;
    }
    if (!SharedDatabase::ensure_open()) {
        reject();
        return;
    }
    const QSqlDatabase db = SharedDatabase::db();
    // numbers_ was made distinct in the constructor, so the same manuscript picked twice counts as
    // 1 and 文章编号 may still be set. Two different manuscripts count as 2 and that column is
    // refused.
    const BatchFieldValue value = prepare_batch_field(db, column_->currentText(), text, int(numbers_.size()));
    if (!value.ok) {
        Dialogs::information(this, value.message);
        return;
    }
    // Asked after the value has passed its check, so the user never confirms a value that is then
    // refused for its kind.
    if (!Dialogs::ok_cancel(this, X::kBatchConfirm))
        return;
    const CommandResult r = apply_batch_field(db, numbers_, value, seen_);
    if (!r.ok) {
        Dialogs::warning(this, r.message);
        return;
    }
    Dialogs::information(this, r.message);
    accept();
}

// --- 作者文章简明列表 -------------------------------------------------------------------------

AuthorArticlesWindow::AuthorArticlesWindow(QWidget *parent, const QStringList &numbers) : QDialog(parent)
{
    setWindowTitle(X::kAuthorListTitle);
    setModal(true);
    text_ = named(new QPlainTextEdit(this), QStringLiteral("编辑框1"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    resize(520, 360);

    if (SharedDatabase::ensure_open()) {
        const AuthorArticleText listed = author_article_text(SharedDatabase::db(), numbers, app_state());
        // The edit box keeps its lines apart by itself.
        text_->setPlainText(QString(listed.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        // Tested after the text is set, because a read that fails part way still returns the lines
        // it got. The user keeps those lines and is told that the list is incomplete.
        if (!listed.ok)
            Dialogs::warning(this, X::kAuthorListFailed);
    }
}

} // namespace manudesk
