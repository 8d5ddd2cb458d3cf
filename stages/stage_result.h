#pragma once
// The one result every stage save returns (ghost-writing, review, publication, mailing).

#include "engine/outcome.h"

#include <QString>
#include <QStringList>

namespace manudesk {

struct StageResult : Outcome {
    bool written = false;  // false for a refusal: nothing reached the database
    QStringList keys;      // new numbers (task numbers of an arrangement, a new mail number)
    bool conflict = false; // refused: a value the user changed was changed elsewhere too (载入最新数据)
};

// How many manuscripts a "mark as finished" pass changed.
struct FinishResult : Outcome {
    int marked = 0;
};

} // namespace manudesk
