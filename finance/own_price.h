#pragma once
// A staff member's own prices for a partner journal (期刊员工自定价信息表).

#include "engine/app_state.h"
#include "engine/outcome.h"

#include <QSqlDatabase>
#include <QString>

namespace manudesk {

namespace own_price_texts {
inline const QString kAuthorPrice = QStringLiteral("对作者价需大于0");
inline const QString kAgentPrice = QStringLiteral("对代理价需大于0");
inline const QString kSaved = QStringLiteral("保存成功！");
inline const QString kFailed = QStringLiteral("保存失败！");
inline const QString kNoJournal = QStringLiteral("当前没有选中期刊，不能保存自定价！");
inline const QString kGone = QStringLiteral("该自定价已被删除，未保存。");
} // namespace own_price_texts

struct OwnPrice {
    QString journal_number;
    QString journal_name;
    double purchase_price = 0; // the journal's 本级对代理价 (入手价)
    int id = 0;                // 自定价ID of the staff member's row; 0: none yet (add mode)
    double author_price = 0;
    double agent_price = 0;
    QString note;
};

// The journal and the staff member's first row for it (either may be
// missing: its fields stay empty).
Fetched<OwnPrice> load_own_price(const QSqlDatabase &db, const QString &journal_number, const QString &staff_number);

struct OwnPriceSave : Outcome {
    bool refused = false;
    bool conflict = false; // refused: a price the user changed was changed elsewhere too
    bool gone = false;     // refused: the row was deleted elsewhere (or is no longer this user's)
    int id = 0;            // the row written; a first save switches the window to it
    OwnPrice stored;       // the prices as stored now (saved, or refused by a conflict)
};

// Checks the prices (author price first) and inserts or updates the row.
// The administrator has no own prices: refused with the rights text. An
// update merges with what is stored against `opened` (the prices as the
// window read or last saved them; without it every column counts as
// changed): a row deleted meanwhile is refused, never reported saved.
OwnPriceSave save_own_price(const QSqlDatabase &db, const AppState &user, const QString &journal_number, int id,
                            const QString &author_price, const QString &agent_price, const QString &note,
                            const OwnPrice *opened = nullptr);

} // namespace manudesk
