#pragma once

#include <optional>

#include <QObject>
#include <QString>

namespace pellorin {

// Keeps the display awake while it is active: the session bus's screen
// saver is inhibited (Linux), or the thread's execution state is set
// (Windows). Where there is no session bus, as in tests, it does nothing.
class DisplayWakeLock : public QObject {
    Q_OBJECT
public:
    explicit DisplayWakeLock(QString reason, QObject* parent = nullptr);
    ~DisplayWakeLock() override;

    void setActive(bool active);
    bool isActive() const { return m_active; }

private:
    void release();

    QString m_reason;
    bool m_active = false;
    // Linux: the inhibit cookie the screen saver handed out, and whether a
    // request is still on its way.
    std::optional<uint> m_cookie;
    bool m_requestPending = false;
};

}  // namespace pellorin
