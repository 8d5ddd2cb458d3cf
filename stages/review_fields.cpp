#include "stages/review_fields.h"

#include "core/db.h"
#include "core/keys.h"
#include "core/schema.h"
#include "core/typed_values.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QAbstractItemView>
#include <QLineEdit>

namespace manudesk {

QString dialog_date_text(const QVariant &stored)
{
    const QString text = format_date_text(read_date(stored), true);
    return text.startsWith(QLatin1Char('2')) ? text : QString();
}

QDateTime parse_dialog_date(const QString &text)
{
    return read_typed_date(text).value;
}

QString today_text()
{
    return format_date_text(QDateTime::currentDateTime(), true);
}

RefillCombo::RefillCombo(const QString &name, QWidget *parent)
    : QComboBox(parent)
{
    setObjectName(name);
    connect(this, &QComboBox::textActivated, this, [this](const QString &text) {
        if (buddy_)
            buddy_->setText(text);
    });
}

void RefillCombo::set_buddy(QLineEdit *edit)
{
    buddy_ = edit;
}

void RefillCombo::showPopup()
{
    if (source_) {
        // An editable combo's text is a value of its own: keep it.
        const QString typed = currentText();
        clear();
        addItems(source_());
        if (isEditable())
            setEditText(typed);
    }
    QComboBox::showPopup();
}

PickField::PickField(const QString &edit_name, const QString &combo_name, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(edit_name);
    combo_ = new RefillCombo(combo_name, this);
    combo_->set_buddy(edit_);
    narrow_drop_down(combo_);
    combo_->view()->setMinimumWidth(200);
    layout->addWidget(edit_, 1);
    layout->addWidget(combo_);
}

QStringList distinct_column_values(const QSqlDatabase &db, const QString &table, const QString &column)
{
    QStringList out;
    if (!is_known_column(table, column))
        return out;
    const QString col = quote_identifier(column);
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2 GROUP BY %1").arg(col, quote_identifier(table))))
        return out;
    while (q.next()) {
        const QString v = q.value(0).toString();
        if (!v.isEmpty())
            out << v;
    }
    return out;
}

QStringList journal_names(const QSqlDatabase &db)
{
    QStringList out;
    Sql q(db);
    if (!q.exec(QStringLiteral("SELECT [期刊名称] FROM [合作期刊信息表]")))
        return out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QLabel *named_label(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

} // namespace manudesk
