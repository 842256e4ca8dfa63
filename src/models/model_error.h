#pragma once

#include <stdexcept>
#include <string>

#include <QString>

namespace pellorin {

// The one error type of the value types: a document that cannot be read.
class ModelError : public std::runtime_error {
public:
    explicit ModelError(const std::string& message) : std::runtime_error(message) {}
    explicit ModelError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

}  // namespace pellorin
