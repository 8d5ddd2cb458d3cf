#pragma once
// The one result every stage save returns (ghost-writing, review, publication, mailing).

#include <QString>
#include <QStringList>

namespace manudesk {

struct StageResult {
    bool ok = false;
    bool written = false;   // false for a refusal: nothing reached the database
    QString message;        // shown when not empty
    QStringList keys;       // new numbers (task numbers of an arrangement)
};

} // namespace manudesk
