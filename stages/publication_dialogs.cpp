#include "stages/publication_dialogs.h"

#include "stages/publication.h"
#include "stages/review_fields.h"

#include "core/typed_boxes.h"
#include "core/typed_values.h"
#include "core/db.h"
#include "core/dialogs.h"
#include "core/rights.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace manudesk {

PublicationDialog::PublicationDialog(bool batch, const QStringList &numbers, QWidget *parent)
    : QDialog(parent)
    , batch_(batch)
    , numbers_(numbers)
{
    setWindowTitle(batch ? publication_dialog_titles::kBatch : publication_dialog_titles::kSingle);
    setObjectName(windowTitle());
    ready_ = SharedDatabase::ensure_open() && !numbers_.isEmpty() && !numbers_.first().isEmpty();
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    if (!ready_)
        return;
    seen_ = read_articles_seen(SharedDatabase::db(), numbers_);
    if (!batch) {
        // The row itself, so the labels always belong to the manuscript saved.
        QString author;
        QString title;
        Sql q(SharedDatabase::db());
        if (q.exec(QStringLiteral("SELECT [作者姓名],[文章标题] FROM [文章信息表] WHERE [文章编号] = ?"), {numbers_.first()})
            && q.next()) {
            author = masked_text(QStringLiteral("作者姓名"), q.value(0).toString());
            title = masked_text(QStringLiteral("文章标题"), q.value(1).toString());
        }
        form->addRow(QStringLiteral("文章编号："), make_label(QStringLiteral("标签_文章编号"), numbers_.first(), this));
        form->addRow(QStringLiteral("文章作者："), make_label(QStringLiteral("标签_文章作者"), author, this));
        form->addRow(QStringLiteral("文章标题："), make_label(QStringLiteral("标签_文章标题"), title, this));
    }
    date_ = new DateBox(QStringLiteral("编辑框_出刊时间"), QStringLiteral("日期框_出刊时间"), this);
    date_->set_text(today_text());
    form->addRow(QStringLiteral("出刊时间："), date_);
    count_ = new QLineEdit(QStringLiteral("1"), this);
    count_->setObjectName(QStringLiteral("编辑框_样刊数量"));
    count_->setValidator(new TypedValidator(TypedKind::WholeNumber, count_));
    form->addRow(QStringLiteral("样刊数量："), count_);
    QPushButton *save = make_button(QStringLiteral("按钮_保存"), QStringLiteral("保存"), this);
    layout->addLayout(right_aligned_row({save}));
    connect(save, &QPushButton::clicked, this, &PublicationDialog::save);
}

void PublicationDialog::save()
{
    if (!SharedDatabase::ensure_open()) {
        reject();
        return;
    }
    if (!typed_boxes_readable(this, {{date_->edit(), QStringLiteral("出刊时间"), TypedKind::Date},
                                     {count_, QStringLiteral("样刊数量"), TypedKind::WholeNumber}}))
        return;
    const StageResult r = batch_
        ? save_publication_batch(SharedDatabase::db(), numbers_, date_->text(), count_->text(), seen_)
        : save_publication(SharedDatabase::db(), numbers_.first(), date_->text(), count_->text(), seen_);
    Dialogs::information(this, r.message);
    if (r.written)
        accept();
}

} // namespace manudesk
