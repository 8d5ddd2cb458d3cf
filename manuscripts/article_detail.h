#pragma once
// The read-only detail view of one manuscript: what each box shows for the
// signed-in user (hidden columns "***", contact data "****" unless the user
// may see them), the last mailing and the writer's fee.

#include "engine/app_state.h"
#include "engine/outcome.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace manudesk {

struct DetailField {
    enum Kind { Text, Number, Date, Contact };
    QString box;    // objectName
    QString label;  // caption
    QString column; // 文章信息表 column
    Kind kind = Text;
};

// The boxes filled from the manuscript's row, in display order
// (标签_稿件处理情况 included, the two mailing boxes not).
const QList<DetailField> &detail_fields();

// The six contact columns.
const QStringList &detail_contact_columns();

// Contact data shows for the administrator (by number), holders of 总览文稿
// and the user who registered the manuscript (收稿人 = number "-" name).
bool sees_contact_data(const AppState &state, const QString &receiver);

// "代写费：500【已结清】" or "代写费：500【未结清】，欠：300元".
QString writer_fee_text(double task_amount, double paid);

struct ArticleDetail {
    bool found = false;
    // objectName -> shown text: every box of detail_fields(), 编辑框_邮递单位,
    // 编辑框_邮件编号, 标签_收款状态, 标签_交款状态 and 标签_代写费.
    QHash<QString, QString> texts;
    bool writer_fee_visible = false;
};

// Reads and masks one manuscript for `state`. Fails only when a query
// failed; an unknown number gives empty boxes and numbers as "0".
Fetched<ArticleDetail> load_article_detail(const QSqlDatabase &db, const QString &article_number,
                                           const AppState &state);

} // namespace manudesk
