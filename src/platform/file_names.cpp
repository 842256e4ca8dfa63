/*
 * String-only path helpers that follow the build platform's separators and name-length rules; none
 * of them touch the file system.
 */
#include "platform/file_names.h"

namespace pellorin::filenames {

bool isSeparator(QChar c)
{
#ifdef Q_OS_WIN
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
#else
    return c == QLatin1Char('/');
#endif
}

bool windowsStylePaths()
{
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

QString fileName(const QString& path)
{
    // The search runs from the end, so a path that ends in a separator gives an empty name.
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (isSeparator(path.at(i))) return path.mid(i + 1);
    }
    return path;
}

namespace {

// Index of the dot that starts the extension, or -1.
qsizetype extensionDot(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "clip.tar.gz" gives the dot at 8: base "clip.tar" and extension "gz". ".bashrc.bak" starts
    // with a dot and has no extension. "name." gives base "name" and an empty extension.
    return dot > 0 && !name.startsWith(QLatin1Char('.')) ? dot : -1;
}

}  // namespace

QString baseName(const QString& path)
{
    const QString name = fileName(path);
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? name : name.left(dot);
}

QString extension(const QString& path)
{
    const QString name = fileName(path);
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString join(const QString& folder, const QString& name)
{
    if (folder.isEmpty()) return name;
    // The folder is non-empty here, so back() is valid.
    if (isSeparator(folder.back())) return folder + name;
#ifdef Q_OS_WIN
    return folder + QLatin1Char('\\') + name;
#else
    return folder + QLatin1Char('/') + name;
#endif
}

qsizetype fileNameLength(QStringView name)
{
#ifdef Q_OS_WIN
    return name.size();
#else
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name.at(i).unicode();
        // UTF-8 byte counts: below U+0080 one byte, below U+0800 two, a surrogate pair four, and
        // anything else three. A lone surrogate falls into that last case. "é😀" counts 2 + 4 = 6.
        if (unit < 0x80) bytes += 1;
        else if (unit < 0x800) bytes += 2;
        else if (QChar::isHighSurrogate(unit) && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes;
#endif
}

QString forFilterArgument(const QString& path)
{
#ifdef Q_OS_WIN
    QString result = path;
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return result;
#else
    return path;
#endif
}

}  // namespace pellorin::filenames
