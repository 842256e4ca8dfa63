/*
 * Keeps the display from sleeping while active. On Windows it sets the thread's execution state
 * directly. Elsewhere it asks the session bus screen saver for an inhibit cookie without waiting,
 * keeps that cookie while active, and returns it with UnInhibit when turned off or destroyed.
 * m_requestPending stops a second Inhibit from being sent while one is still on its way. The reply
 * handler hands straight back a cookie that arrives after the lock was turned off.
 */
#include "platform/display_wake.h"

#include <QCoreApplication>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace pellorin {

#ifndef Q_OS_WIN
namespace {

const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString objectPath = QStringLiteral("/org/freedesktop/ScreenSaver");

bool screenSaverPresent()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // With no connected bus or no registered screen saver, activation stores the state and sends
    // nothing.
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(service).value();
}

void unInhibit(uint cookie)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, objectPath, service, QStringLiteral("UnInhibit"));
    message << cookie;
    // The reply is not watched; a failed UnInhibit goes unnoticed.
    QDBusConnection::sessionBus().asyncCall(message);
}

}  // namespace
#endif

DisplayWakeLock::DisplayWakeLock(QString reason, QObject* parent) : QObject(parent), m_reason(std::move(reason)) {}

DisplayWakeLock::~DisplayWakeLock()
{
    release();
}

void DisplayWakeLock::setActive(bool active)
{
    if (active == m_active) return;
    m_active = active;
#ifdef Q_OS_WIN
    // SetThreadExecutionState acts on the calling thread, and ES_CONTINUOUS alone clears the
    // display and system requirements set before.
    SetThreadExecutionState(active ? (ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED) : ES_CONTINUOUS);
#else
    if (!active) {
        if (m_cookie) unInhibit(*std::exchange(m_cookie, std::nullopt));
        return;
    }
    // m_active is already true at this point, even when no request can be sent.
    if (m_cookie || m_requestPending || !screenSaverPresent()) return;
    QDBusMessage message = QDBusMessage::createMethodCall(service, objectPath, service, QStringLiteral("Inhibit"));
    message << QCoreApplication::applicationName() << m_reason;
    m_requestPending = true;
    // The watcher is a child of this lock and the handler uses this as its context, so the handler
    // does not run after the lock is destroyed.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        m_requestPending = false;
        const QDBusPendingReply<uint> reply = *call;
        if (reply.isError()) return;
        // Released meanwhile: hand the cookie straight back.
        if (m_active) m_cookie = reply.value();
        else unInhibit(reply.value());
    });
#endif
}

void DisplayWakeLock::release()
{
#ifdef Q_OS_WIN
    if (m_active) SetThreadExecutionState(ES_CONTINUOUS);
#else
    if (m_cookie) unInhibit(*std::exchange(m_cookie, std::nullopt));
#endif
    m_active = false;
}

}  // namespace pellorin
