#pragma once
// The local SQLite files of the print windows (waybill and certificate
// templates): one per workstation, in the per-user data folder.

#include "engine/date_text.h"
#include "engine/typed_values.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace manudesk {

// Opens its own connection on a local file, creating the file and its
// tables from `ddl` when they are missing. Closed when destroyed.
class LocalStore {
public:
    LocalStore(const QString &path, const QStringList &ddl);
    ~LocalStore();
    LocalStore(const LocalStore &) = delete;
    LocalStore &operator=(const LocalStore &) = delete;

    bool is_open() const { return open_; }
    QString error() const { return error_; }
    QSqlDatabase db() const;
    const QString &path() const { return path_; }

private:
    QString path_;
    QString name_;
    bool open_ = false;
    QString error_;
};

// data_dir()/data/<file>
QString local_data_path(const QString &file_name);

// Shortest decimal text of a number ("0" for zero, "2.5", "12").
QString number_text(double value);

} // namespace manudesk
