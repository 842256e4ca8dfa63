#pragma once

#include <optional>

#include <QString>

namespace pellorin {

// Why a text cannot stand for a local file path, in the order they are judged.
enum class LocalPathFault {
    namesScheme,     // a URL or protocol: "scheme:" other than a drive letter
    startsWithDash,  // would read as an option
    notAbsolute,     // relative, or empty
};

// A path that may be handed to ffprobe, ffmpeg or the player: absolute, not
// starting with "-", and naming no URL or protocol ("http:", "file:", "av:",
// "concat:" …; a Windows drive letter followed by a separator or nothing is
// no scheme). Judged on the text alone: the file need not exist. The text is
// kept exactly as given.
class LocalPath {
public:
    // What is wrong with `text`, nothing when it is a local path.
    static std::optional<LocalPathFault> faultOf(const QString& text);
    // `text` as a local path, nothing when it has a fault.
    static std::optional<LocalPath> from(const QString& text);

    const QString& path() const { return m_path; }

    friend bool operator==(const LocalPath&, const LocalPath&) = default;

private:
    explicit LocalPath(QString path) : m_path(std::move(path)) {}

    QString m_path;
};

}  // namespace pellorin
