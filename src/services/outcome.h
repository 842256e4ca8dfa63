#pragma once

#include <functional>
#include <optional>
#include <utility>

#include <QString>

namespace pellorin {

// The end of an asynchronous operation: a value, or the text of the error
// that stopped it. Errors never travel as exceptions across the event loop.
template <typename T>
class Outcome {
public:
    static Outcome success(T value)
    {
        Outcome o;
        o.m_value.emplace(std::move(value));
        return o;
    }
    static Outcome failure(QString error)
    {
        Outcome o;
        o.m_error = std::move(error);
        return o;
    }

    bool ok() const { return m_value.has_value(); }
    const T& value() const { return *m_value; }
    T& value() { return *m_value; }
    const QString& error() const { return m_error; }

private:
    Outcome() = default;
    std::optional<T> m_value;
    QString m_error;
};

// An operation that ends with no value of its own.
template <>
class Outcome<void> {
public:
    static Outcome success() { return Outcome(); }
    static Outcome failure(QString error)
    {
        Outcome o;
        o.m_failed = true;
        o.m_error = std::move(error);
        return o;
    }

    bool ok() const { return !m_failed; }
    const QString& error() const { return m_error; }

private:
    Outcome() = default;
    bool m_failed = false;
    QString m_error;
};

// Called once on the event loop when an operation ends.
template <typename T>
using Completion = std::function<void(const Outcome<T>&)>;

}  // namespace pellorin
