#pragma once
// A fresh embedded database in a temporary folder, for the benchmarks.

#include "engine/schema.h"

#include <QTemporaryDir>

namespace manudesk {

// Creates `file` in `dir` and gives its path in *path; fails when the folder
// or the database cannot be made.
inline Outcome create_bench_database(const QTemporaryDir &dir, const QString &file, QString *path)
{
    if (!dir.isValid())
        return Outcome::failure(QStringLiteral("no temporary folder"));
    *path = dir.filePath(file);
    return create_embedded_database(*path, QStringLiteral("bench-pw"));
}

} // namespace manudesk
