#pragma once
// What a piece of work hands back to its caller. Every action reports an
// Outcome (did it succeed, and what to tell the user); every read hands back
// a Fetched value (the value when there is one, and why not when the read
// failed). Results that carry more than that derive from Outcome, so the
// words are always the same: `ok`, `kind()` and `message`. Callers decide by
// the kind, never by the text.

#include <QString>

#include <optional>
#include <utility>

namespace manudesk {

struct Outcome {
    // Saved: the work was done. Refused: the input or the stored state did
    // not allow it and nothing was written. Failed: a write went wrong (and
    // was rolled back).
    enum class Kind { Saved, Refused, Failed };

    bool ok = false;
    QString message;      // what to tell the user; on failure, why
    bool refusal = false; // when not ok: refused before anything was written

    static Outcome success(QString message = {}) { return Outcome{true, std::move(message)}; }
    static Outcome failure(QString message) { return Outcome{false, std::move(message)}; }
    static Outcome refused(QString message) { return Outcome{false, std::move(message), true}; }
    explicit operator bool() const { return ok; }
    Kind kind() const { return ok ? Kind::Saved : refusal ? Kind::Refused : Kind::Failed; }
    bool is_refused() const { return kind() == Kind::Refused; }
};

// A read: `value` holds what was found; it stays empty when nothing matched
// (not an error) and when the read failed (`error` then says why).
template <typename T>
struct Fetched {
    std::optional<T> value;
    QString error;

    static Fetched found(T v) { return Fetched{std::optional<T>(std::move(v)), {}}; }
    static Fetched missing() { return Fetched{}; }
    static Fetched failed(QString why) { return Fetched{std::nullopt, std::move(why)}; }

    bool ok() const { return error.isEmpty(); }
    bool has_value() const { return value.has_value(); }
    const T &operator*() const { return *value; }
    T &operator*() { return *value; }
    const T *operator->() const { return &*value; }
    T *operator->() { return &*value; }
    // The value, or `fallback` when there is none.
    T value_or(T fallback) const { return value ? *value : std::move(fallback); }
};

} // namespace manudesk
