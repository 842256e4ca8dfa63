#pragma once

#include <QString>

namespace fixtures {

// Makes an existing folder unwritable for as long as the object lives: its
// files can be read but none can be created, replaced or removed. As root,
// where permission bits do not bind, the folder is marked immutable; when
// neither way works, locked() is false and the test should skip.
class LockedFolder {
public:
    explicit LockedFolder(const QString& path);
    ~LockedFolder();
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;

    bool locked() const { return m_locked; }

private:
    QString m_path;
    bool m_immutable = false;
    bool m_chmod = false;
    bool m_locked = false;
};

}  // namespace fixtures
