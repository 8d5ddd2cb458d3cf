/*
 * Builds a dialog of read-only boxes from the list in detail_fields() and fills it once with texts
 * that load_article_detail() has already masked for the signed-in user. Widgets and values meet
 * only through object names: build() names each box, and load() looks up each key of the result
 * among the dialog's children, so build() has to run first. The outcome of that single load is
 * kept for ready().
 */
#include "manuscripts/article_detail_window.h"

#include "manuscripts/article_detail.h"

#include "desk/dialogs.h"
#include "desk/form_widgets.h"
#include "engine/app_state.h"
#include "engine/db.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace manudesk {

namespace {
const QString kMenuAuthor = QStringLiteral("查看作者信息");
const QString kClose = QStringLiteral("关闭");
const QString kMailGroup = QStringLiteral("寄刊信息");

} // namespace

ArticleDetailWindow::ArticleDetailWindow(QWidget *parent, const QString &article_number)
    : QDialog(parent)
    , article_number_(article_number)
{
    setWindowTitle(kTitle);
    setObjectName(QStringLiteral("文稿信息明细"));
    build();
    loaded_ = load();
}

void ArticleDetailWindow::build()
{
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    outer->addLayout(grid);

    // A pair is a caption and its box, so the grid is eight columns wide. i counts pair slots, not
    // fields: slot 5 gives row 1, with the caption in column 2 and the box in column 3.
    const int pairs_per_row = 4;
    int i = 0;
    for (const DetailField &field : detail_fields()) {
        // The long texts take the room of two pairs, so they can be read.
        const bool wide = field.column == QStringLiteral("文档名称") || field.column == QStringLiteral("审稿意见")
                       || field.column == QStringLiteral("作者通联");
        // A wide box needs two slots in one row. In slot 3 it would run past the last column, so
        // that slot stays empty and the field starts at slot 4, the first of the next row.
        if (wide && i % pairs_per_row == pairs_per_row - 1)
            ++i;
        const int row = i / pairs_per_row;
        const int col = (i % pairs_per_row) * 2;
        ++i;
        grid->addWidget(new QLabel(field.label, this), row, col);
        if (field.box.startsWith(QStringLiteral("标签_"))) {
            auto *label = new QLabel(this);
            label->setObjectName(field.box);
            grid->addWidget(label, row, col + 1);
            continue;
        }
        QLineEdit *box = make_read_only_edit(field.box, this);
        grid->addWidget(box, row, col + 1, 1, wide ? 3 : 1);
        // The wide box also covers the caption and box columns of the next pair, so that slot is
        // used up too.
        if (wide)
            ++i;
        if (field.column == QStringLiteral("作者姓名")) {
            // The menu item has no action of its own yet.
            box->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(box, &QWidget::customContextMenuRequested, box, [box](const QPoint &pos) {
                QMenu menu(box);
                QAction *item = menu.addAction(kMenuAuthor);
                item->setObjectName(QStringLiteral("菜单_查看作者信息"));
                menu.exec(box->mapToGlobal(pos));
            });
        }
    }

    auto *mail = new QGroupBox(kMailGroup, this);
    auto *mail_layout = new QHBoxLayout(mail);
    mail_layout->addWidget(new QLabel(QStringLiteral("邮递单位"), mail));
    mail_layout->addWidget(make_read_only_edit(QStringLiteral("编辑框_邮递单位"), mail));
    mail_layout->addWidget(new QLabel(QStringLiteral("邮件编号（单号）"), mail));
    mail_layout->addWidget(make_read_only_edit(QStringLiteral("编辑框_邮件编号"), mail));
    mail->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    outer->addWidget(mail);

    auto *status = new QHBoxLayout;
    for (const char *name : {"标签_收款状态", "标签_交款状态", "标签_代写费"}) {
        auto *label = new QLabel(this);
        label->setObjectName(QString::fromUtf8(name));
        status->addWidget(label);
    }
    status->addStretch();
    auto *close = make_button(QStringLiteral("按钮_关闭"), kClose, this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    status->addWidget(close);
    outer->addLayout(status);
}

// False when the connection cannot be opened or when a query failed; only the second case shows a
// warning here. An unknown number still counts as loaded.
bool ArticleDetailWindow::load()
{
    if (!SharedDatabase::ensure_open())
        return false;
    const Fetched<ArticleDetail> loaded = load_article_detail(SharedDatabase::db(), article_number_, app_state());
    if (!loaded.has_value()) {
        Dialogs::warning(this, loaded.error);
        return false;
    }
    const ArticleDetail &detail = *loaded;
    for (auto it = detail.texts.constBegin(); it != detail.texts.constEnd(); ++it) {
        if (auto *box = findChild<QLineEdit *>(it.key())) {
            box->setText(it.value());
            // setText() leaves the cursor at the end, which would show the tail of a long text.
            // The tooltip carries the whole text.
            box->setCursorPosition(0);
            box->setToolTip(it.value());
        } else if (auto *label = findChild<QLabel *>(it.key())) {
            label->setText(it.value());
        }
    }
    if (auto *fee = findChild<QLabel *>(QStringLiteral("标签_代写费")))
        fee->setVisible(detail.writer_fee_visible);
    return true;
}

} // namespace manudesk
