#pragma once
// Reads a window shows. A failed read is never shown as an empty form or
// list: the window tells the user why and refuses to open, and a form filled
// from a failed read refuses to save over the record.

#include "desk/dialogs.h"
#include "engine/outcome.h"

#include <optional>
#include <utility>

class QWidget;

namespace manudesk {

// Said when the user saves a form whose read failed.
inline const QString kReadFailedNoSave = QStringLiteral("读取数据失败，不能保存！");

// True when the read worked; otherwise shows the read's error and returns
// false. For reads whose "nothing matched" the window handles itself.
template <typename T>
bool read_worked(QWidget *parent, const Fetched<T> &read)
{
    if (read.ok())
        return true;
    Dialogs::warning(parent, read.error);
    return false;
}

// The value of a read a window shows (`T{}` when nothing matched), or nothing
// after the read's error has been shown.
template <typename T>
std::optional<T> shown_read(QWidget *parent, Fetched<T> read)
{
    if (!read_worked(parent, read))
        return std::nullopt;
    return read.value ? std::move(*read.value) : T{};
}

// What a form remembers about the reads that filled it: one failed read
// keeps it from saving until it is filled again.
class FormReads {
public:
    // As shown_read; a failed read marks the form.
    template <typename T>
    std::optional<T> take(QWidget *parent, Fetched<T> read)
    {
        std::optional<T> v = shown_read(parent, std::move(read));
        if (!v)
            failed_ = true;
        return v;
    }
    // As read_worked; a failed read marks the form.
    template <typename T>
    bool worked(QWidget *parent, const Fetched<T> &read)
    {
        const bool ok = read_worked(parent, read);
        if (!ok)
            failed_ = true;
        return ok;
    }
    bool failed() const { return failed_; }
    // Before the form is filled again.
    void reset() { failed_ = false; }
    // False, after saying so, when the form was filled from a failed read.
    bool may_save(QWidget *parent) const
    {
        if (!failed_)
            return true;
        Dialogs::warning(parent, kReadFailedNoSave);
        return false;
    }

private:
    bool failed_ = false;
};

} // namespace manudesk
