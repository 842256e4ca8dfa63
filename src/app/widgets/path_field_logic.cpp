/*
 * Pure helpers behind the path field: they keep recent lists newest first, free of duplicates and
 * capped in length, split a path into name and folder lines, and word the history tooltip. Entries
 * compare after trimming and lower-casing, so " /A " and "/a" count as one.
 */
#include "app/widgets/path_field_logic.h"

#include "platform/file_names.h"

namespace pellorin {

namespace {

QString comparable(const QString& text)
{
    return text.trimmed().toLower();
}

}  // namespace

QList<QString> pushRecent(const QList<QString>& list, const QString& value)
{
    // Example: pushing " b" onto [B, c] gives [b, c]. The trimmed value leads, and B is dropped as
    // a match. Copying stops at kRecentListLimit, so the oldest entries fall off.
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty()) return list;
    const QString key = trimmed.toLower();
    QList<QString> result{trimmed};
    for (const QString& entry : list) {
        if (result.size() >= kRecentListLimit) break;
        if (comparable(entry) != key) result.append(entry);
    }
    return result;
}

QList<QString> removeRecent(const QList<QString>& list, const QString& value)
{
    // A blank value removes only the entries that are blank after trimming.
    const QString key = comparable(value);
    QList<QString> result;
    for (const QString& entry : list) {
        if (comparable(entry) != key) result.append(entry);
    }
    return result;
}

HistoryFileLines historyFileLines(const QString& path, bool windowsRules)
{
    const auto isSeparator = [windowsRules](QChar c) {
        return c == QLatin1Char('/') || (windowsRules && c == QLatin1Char('\\'));
    };
    // Length of the root: "/" or, under Windows rules, "C:\", "C:" or "\\server\share\".
    qsizetype rootLength = 0;
    // A drive letter with a separator gives a root of 3 ("C:\"); a bare "C:" gives 2.
    if (windowsRules && path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter()) {
        rootLength = path.size() >= 3 && isSeparator(path.at(2)) ? 3 : 2;
    } else if (windowsRules && path.size() >= 2 && isSeparator(path.at(0)) && isSeparator(path.at(1))) {
        // Skips the server and the share, each with its separator. For \\srv\docs\a.txt the root
        // is "\\srv\docs\", length 11.
        qsizetype i = 2;
        for (int parts = 0; parts < 2 && i <= path.size(); ++parts) {
            while (i < path.size() && !isSeparator(path.at(i))) ++i;
            if (i < path.size()) ++i;
        }
        rootLength = i;
    } else if (!path.isEmpty() && isSeparator(path.at(0))) {
        rootLength = 1;
    }

    // Trailing separators past the root are ignored, and the name then runs back to the previous
    // separator. "/home/u/clip.mp4/" gives the name "clip.mp4" and the folder "/home/u".
    qsizetype end = path.size();
    while (end > rootLength && isSeparator(path.at(end - 1))) --end;
    qsizetype nameStart = end;
    while (nameStart > rootLength && !isSeparator(path.at(nameStart - 1))) --nameStart;

    HistoryFileLines lines;
    lines.name = path.mid(nameStart, end - nameStart);
    // A bare root such as "/" has no name, so the whole path stands in for the name.
    if (lines.name.isEmpty()) lines.name = path;

    qsizetype folderEnd = nameStart;
    while (folderEnd > rootLength && isSeparator(path.at(folderEnd - 1))) --folderEnd;
    const QString folder = path.left(folderEnd);
    // A path with no folder, such as "clip.mp4", shows the whole path as its folder line.
    // "/clip.mp4" keeps "/" as its folder.
    lines.folder = folder.isEmpty() ? path : folder;
    return lines;
}

HistoryFileLines historyFileLines(const QString& path)
{
    return historyFileLines(path, filenames::windowsStylePaths());
}

QString historyMenuTooltip(const QString& label, bool historyEmpty)
{
    if (historyEmpty) return QStringLiteral("No recent ") + label + QStringLiteral(" entries");
    return QStringLiteral("Recent ") + label;
}

}  // namespace pellorin
