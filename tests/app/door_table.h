/*
 * Turns a door id and one bundle of sample work into the argument map that door is opened with.
 * Doors sharing an argument struct are grouped in id sets, tried first; the rest are matched one
 * by one, and the first match returns. The test's unread-key check then fails a door given a
 * struct whose keys its opener does not read.
 */
#pragma once
// The whole-program tests open every door with what its callers pass: the
// door's argument struct filled with the work below. A door missing here
// opens with nothing.

#include "desk/doors.h"
#include "desk/openers.h"

#include <QSet>

struct DoorWork {
    QString article;
    QString title;
    QStringList articles;
    QString journal;
    QString entry;  // a ledger entry
    QString detail; // one of its details
    // Reaches only the ledger entry and detail editors; the window tests set it to false so both
    // open on a new entry.
    bool modify = true;
    bool income = false;
    int money_kind = 0;
};

inline QVariantMap door_args(const QString &id, const DoorWork &work)
{
    using namespace manudesk;
    namespace d = manudesk::door;
    // Built on the first call and kept. No id stands in two sets, so the order of the lookups does
    // not matter.
    static const QSet<QString> one = {
        d::文稿信息明细, d::文稿信息修改,     d::文章代写安排, d::文章代写完成登记, d::生成代写信息,
        d::生成核对信息, d::送审登记,         d::审结登记,     d::刊期排版登记,     d::出刊登记,
        d::寄刊登记,     d::文稿经费收支明细, d::文稿提成设置, d::打印快递单,       d::生成用稿通知,
    };
    static const QSet<QString> titled = {d::新稿件到下一流程, d::文章转让登记, d::改变稿件状态};
    static const QSet<QString> several = {
        d::批量代写安排,     d::批量代写完成登记, d::批量送审,       d::批量审结登记,
        d::批量刊期排版登记, d::批量出刊登记,     d::批量寄刊,       d::批量修改字段值,
        d::作者文章简明列表, d::批量文稿提成计算, d::证书制作和打印,
    };
    static const QSet<QString> journal = {d::期刊详情,     d::期刊收录平台,     d::期刊报价查看,
                                          d::期刊账号管理, d::添加修改期刊账户, d::自定价管理};
    if (one.contains(id))
        return ArticleArgs{work.article}.to_map();
    if (titled.contains(id))
        return TitledArticleArgs{work.article, work.title}.to_map();
    if (several.contains(id))
        return ArticlesArgs{work.articles}.to_map();
    if (journal.contains(id))
        return JournalArgs{work.journal}.to_map();
    if (id == d::财务登记)
        return MoneyRegistrationArgs{work.articles, work.money_kind}.to_map();
    if (id == d::添加修改总账)
        return EntryEditorArgs{work.modify, work.entry, work.income}.to_map();
    if (id == d::添加修改明细账)
        return DetailEditorArgs{work.modify, work.entry, work.detail}.to_map();
    // The flag is fixed at true here and does not follow work.modify.
    if (id == d::期刊信息编辑窗)
        return JournalEditorArgs{true, work.journal}.to_map();
    if (id == d::期刊联系人详情)
        return ContactArgs{}.to_map();
    if (id == d::添加修改期刊联系人)
        return ContactEditorArgs{}.to_map();
    if (id == d::期刊报价编辑)
        return QuotationEditorArgs{true, work.journal, 0}.to_map();
    if (id == d::添加或修改作者信息)
        return AuthorEditorArgs{}.to_map();
    if (id == d::选择作者对话窗)
        return AuthorPickerArgs{}.to_map();
    if (id == d::添加修改下级合作人)
        return AgentEditorArgs{}.to_map();
    // An empty map has no keys, so the unread-key check cannot notice a door left out above.
    return {};
}
