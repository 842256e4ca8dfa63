#pragma once

#include <QList>
#include <QString>

namespace pellorin {

// Recent lists are newest first and hold at most this many entries.
inline constexpr int kRecentListLimit = 8;

// The list with `value` (trimmed) at its head and every entry that equals it
// without regard to white space around it or letter case removed; at most
// kRecentListLimit entries. A blank value gives the list unchanged.
QList<QString> pushRecent(const QList<QString>& list, const QString& value);

// The list without the entries equal to `value` (trimmed, any letter case).
QList<QString> removeRecent(const QList<QString>& list, const QString& value);

// The two lines of a recent-file entry: the file name over its folder. A path
// without a folder shows the whole path on the second line, and a path
// without a name on the first.
struct HistoryFileLines {
    QString name;
    QString folder;
};
HistoryFileLines historyFileLines(const QString& path, bool windowsRules);
HistoryFileLines historyFileLines(const QString& path);

// Tooltip of a path field's recent-entries button.
QString historyMenuTooltip(const QString& label, bool historyEmpty);

}  // namespace pellorin
