/*
 * Collects a publication date and a sample count for one manuscript or a batch and hands them to
 * the saving functions. The shared constructor reads a snapshot of the manuscripts, and each
 * derived constructor then adds the boxes. On saving, commit checks the boxes, calls the virtual
 * write and brings the snapshot up to date before it finishes. build_form must have run before
 * commit, since it creates the boxes commit reads.
 */
#include "stages/publication_dialogs.h"

#include "engine/stage_moves.h"

#include "stages/publication.h"
#include "stages/stage_widgets.h"

#include "desk/dialogs.h"
#include "desk/shown_reads.h"
#include "desk/typed_boxes.h"
#include "engine/db.h"
#include "engine/rights.h"
#include "engine/rows.h"
#include "engine/typed_values.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace manudesk {

PublicationForm::PublicationForm(const QString &title, const QStringList &numbers, QWidget *parent)
    : StageDialog(title, parent)
    , numbers_(numbers)
{
    // A false ready_ from the base stays false. Only the first number is tested for being empty,
    // as the single dialog works on that one.
    ready_ = ready_ && !numbers_.isEmpty() && !numbers_.first().isEmpty();
    set_rule({Close::Accept, Close::Stay, Close::Stay, Tell::Information, Tell::Information, Tell::Information});
    auto *layout = new QVBoxLayout(this);
    form_ = new QFormLayout;
    layout->addLayout(form_);
    if (ready_)
        seen_ = read_articles_seen(SharedDatabase::db(), numbers_);
    track_moves(MoveKind::Publish, &seen_);
}

void PublicationForm::build_form(QFormLayout *form)
{
    date_ = new DateBox(QStringLiteral("编辑框_出刊时间"), QStringLiteral("日期框_出刊时间"), this);
    date_->set_text(today_text());
    form->addRow(QStringLiteral("出刊时间："), date_);
    count_ = new QLineEdit(QStringLiteral("1"), this);
    count_->setObjectName(QStringLiteral("编辑框_样刊数量"));
    count_->setValidator(new TypedValidator(TypedKind::WholeNumber, count_));
    form->addRow(QStringLiteral("样刊数量："), count_);
    // Today, the move's own date: an ordinary box even when the column is hidden.
    add_save_button(qobject_cast<QBoxLayout *>(layout()));
}

void PublicationForm::commit()
{
    // The check comes before write, so a box found unreadable ends the save with nothing written
    // and the dialog still open.
    if (!typed_boxes_readable(this, unmasked_boxes({{date_->edit(), QStringLiteral("出刊时间"), TypedKind::Date},
                                                    {count_, QStringLiteral("样刊数量"), TypedKind::WholeNumber}})))
        return finish(Outcome::refused({}), Close::Stay);
    const StageResult r = write(unmasked_text(date_), count_->text());
    // The save accepts a manuscript only in the status held in seen_, so after a successful move
    // the snapshot must take the new status too.
    if (r.ok)
        seen_.moved(numbers_, move_target(MoveKind::Publish));
    finish(r);
}

PublicationDialog::PublicationDialog(const QStringList &numbers, QWidget *parent)
    : PublicationForm(publication_dialog_titles::kSingle, numbers, parent)
{
    if (!ready_)
        return;
    // The row itself, so the labels always belong to the manuscript saved; a
    // failed read is said and the dialog stays shut.
    const std::optional<Row> row = shown_read(
        this, read_row(SharedDatabase::db(), QStringLiteral("文章信息表"), numbers_.first(),
                       {QStringLiteral("作者姓名"), QStringLiteral("文章标题")}, QStringLiteral("文章编号")));
    if (!row) {
        // Leaving here skips build_form, so date_ and count_ stay null and ready_ must be false.
        ready_ = false;
        return;
    }
    const QString author = masked_text(QStringLiteral("作者姓名"), row->text(QStringLiteral("作者姓名")));
    const QString title = masked_text(QStringLiteral("文章标题"), row->text(QStringLiteral("文章标题")));
    form_->addRow(QStringLiteral("文章编号："), make_label(QStringLiteral("标签_文章编号"), numbers_.first(), this));
    form_->addRow(QStringLiteral("文章作者："), make_label(QStringLiteral("标签_文章作者"), author, this));
    form_->addRow(QStringLiteral("文章标题："), make_label(QStringLiteral("标签_文章标题"), title, this));
    build_form(form_);
}

StageResult PublicationDialog::write(const QString &date_text, const QString &count_text)
{
    // Passes the first number alone, the one whose author and title the labels show, even if the
    // list holds more.
    return save_publication(SharedDatabase::db(), numbers_.first(), date_text, count_text, seen_);
}

BatchPublicationDialog::BatchPublicationDialog(const QStringList &numbers, QWidget *parent)
    : PublicationForm(publication_dialog_titles::kBatch, numbers, parent)
{
    // No label rows here, since one date and one count go to the whole list.
    if (ready_)
        build_form(form_);
}

StageResult BatchPublicationDialog::write(const QString &date_text, const QString &count_text)
{
    return save_publication_batch(SharedDatabase::db(), numbers_, date_text, count_text, seen_);
}

} // namespace manudesk
