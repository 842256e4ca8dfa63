/*
 * Holds one clip's progress event as a value: a Fields aggregate built with designated
 * initialisers and read through accessors. Two events are equal when every field matches.
 */
#pragma once

#include <optional>

#include <QString>

#include "models/clip_item.h"

namespace pellorin {

// One progress event of an export, for one clip.
class ClipProgress {
public:
    // The fields are a plain aggregate so callers name only the fields they set; its defaulted ==
    // compares all five.
    struct Fields {
        QString id;
        ClipStatus status = ClipStatus::running;
        double progress = 0.0;  // 0..1
        QString message;
        std::optional<QString> outputPath;  // set only when the clip completes
        bool operator==(const Fields&) const = default;
    };

    ClipProgress() = default;
    explicit ClipProgress(Fields fields) : m(std::move(fields)) {}

    static ClipProgress running(const QString& id, const QString& message, double progress)
    {
        // Leaves outputPath unset, since that path is set only when the clip completes.
        return ClipProgress({.id = id, .status = ClipStatus::running, .progress = progress, .message = message});
    }

    const QString& id() const { return m.id; }
    ClipStatus status() const { return m.status; }
    double progress() const { return m.progress; }
    const QString& message() const { return m.message; }
    const std::optional<QString>& outputPath() const { return m.outputPath; }

    bool operator==(const ClipProgress&) const = default;

private:
    Fields m;
};

}  // namespace pellorin
