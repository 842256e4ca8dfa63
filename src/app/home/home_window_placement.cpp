/*
 * Keeps the window's position and size in the settings and brings them back at start, through the
 * shell's WindowControl when there is one. Each moved, resized, maximised, unmaximised or restored
 * event restarts a single-shot 500 ms timer, so a burst ends in one persistWindowPlacement call.
 * restoreWindowPlacement sets m_windowPlacementReady, and only after that do window events
 * schedule saves. A save that falls due before the start-up FFmpeg check has saved only raises
 * m_placementSaveWaiting. runNativeDialog brackets a native dialog with a mark that rebuilds read.
 */
#include <QTimer>

#include "app/home/pellorin_home.h"
#include "app/shell/window_control.h"

namespace pellorin {

namespace {

constexpr int kPlacementSaveDelayMs = 500;

QRect toWindowRect(const QRectF& rect)
{
    return rect.toRect();
}

// Gives nothing when usablePlacementRect rejects the stored left, top, width and height; restoring
// then falls back to the display's default bounds.
std::optional<QRectF> usableRect(const WindowPlacement& placement)
{
    return usablePlacementRect(placement.left(), placement.top(), placement.width(), placement.height());
}

}  // namespace

void PellorinHome::connectWindowEvents()
{
    // Without a WindowControl for this widget no events connect and placement is neither saved nor
    // restored; title and focus then go to window() directly.
    m_windowControl = WindowControl::of(this);
    if (!m_windowControl) return;
    for (auto signal : {&WindowControl::moved, &WindowControl::resized, &WindowControl::maximized,
                        &WindowControl::unmaximized, &WindowControl::restored}) {
        // The connections are kept so disconnectWindowEvents, called from end(), can cut each one.
        m_windowConnections.append(connect(m_windowControl, signal, this, &PellorinHome::scheduleWindowPlacementSave));
    }
}

void PellorinHome::disconnectWindowEvents()
{
    for (const QMetaObject::Connection& connection : std::as_const(m_windowConnections))
        QObject::disconnect(connection);
    m_windowConnections.clear();
}

QList<DisplayInfo> PellorinHome::displays() const
{
    return m_environment.displays();
}

std::optional<DisplayInfo> PellorinHome::displayForRect(const QRectF& rect) const
{
    return pellorin::displayForRect(displays(), rect);
}

// ---------------------------------------------------------------- Saving

void PellorinHome::scheduleWindowPlacementSave()
{
    // Events before the restore schedule nothing, so the window's initial geometry never
    // overwrites the stored placement.
    if (!m_windowPlacementReady) return;
    // A burst of events gives one save, 500 ms after its last event.
    delete m_windowPlacementSaveTimer;
    // Deleting the old timer also drops its pending timeout; on the first event the pointer is
    // null and the delete does nothing.
    m_windowPlacementSaveTimer = new QTimer(this);
    m_windowPlacementSaveTimer->setSingleShot(true);
    connect(m_windowPlacementSaveTimer, &QTimer::timeout, this, [this] {
        // The timer frees itself with deleteLater rather than delete, since it is still emitting;
        // the nulled pointer tells end() and the next event there is no timer.
        m_windowPlacementSaveTimer->deleteLater();
        m_windowPlacementSaveTimer = nullptr;
        persistWindowPlacement();
    });
    m_windowPlacementSaveTimer->start(kPlacementSaveDelayMs);
}

void PellorinHome::persistWindowPlacement()
{
    if (!m_windowControl) return;
    // A minimised window's bounds are not where it comes back to.
    if (m_windowControl->isMinimized()) return;
    // Until the start-up FFmpeg check has saved once, the save is only marked as waiting in
    // m_placementSaveWaiting.
    if (!m_initialSaveDone) {
        m_placementSaveWaiting = true;
        return;
    }
    const WindowPlacement saved = m_appSettings.windowPlacement();
    // placementToSave picks the rect and display id to store from the displays, the maximised
    // state, the live bounds and the previously saved rect and display id.
    const PlacementToSave target =
        placementToSave(displays(), m_windowControl->isMaximized(), QRectF(m_windowControl->bounds()),
                        usableRect(saved), saved.displayId());
    const WindowPlacement placement({.left = target.rect.left(),
                                     .top = target.rect.top(),
                                     .width = target.rect.width(),
                                     .height = target.rect.height(),
                                     .displayId = target.displayId,
                                     .maximized = m_windowControl->isMaximized()});
    // An unchanged placement writes nothing to the store.
    if (placement == saved) return;
    m_appSettings = m_appSettings.copyWith({.windowPlacement = placement});
    // A failed save only logs; m_appSettings already holds the new placement, so the next
    // comparison counts it as saved.
    m_settingsRepository.saveSettings(m_appSettings, this, [this](const Outcome<void>& outcome) {
        if (!outcome.ok()) appendLog(QStringLiteral("Window placement save failed: ") + outcome.error());
    });
}

// ---------------------------------------------------------------- Restoring

void PellorinHome::restoreWindowPlacement(const WindowPlacement& placement)
{
    // Only the first call restores; later calls return at once.
    if (m_windowPlacementReady) return;
    // From here on window events schedule saves, the restore's own included.
    m_windowPlacementReady = true;
    if (!m_windowControl) return;
    try {
        const QList<DisplayInfo> all = displays();
        const std::optional<QRectF> rect = usableRect(placement);
        // The display comes from the stored id and the usable rect; either may be absent.
        const std::optional<DisplayInfo> display = displayForPlacement(all, placement.displayId(), rect);
        // A usable rect is clamped onto the chosen display; with no rect the display's default
        // bounds apply; with neither the bounds stay. Maximising comes after, so leaving maximised
        // returns to the bounds just set.
        if (rect) {
            m_windowControl->setBounds(toWindowRect(clampRectToDisplay(*rect, display)));
        } else if (display) {
            m_windowControl->setBounds(toWindowRect(defaultBoundsForDisplay(*display)));
        }
        if (placement.maximized()) m_windowControl->maximize();
    } catch (const std::exception& error) {
        appendLog(QStringLiteral("Window placement restore failed: ") + QString::fromUtf8(error.what()));
    }
}

void PellorinHome::updateWindowTitle()
{
    if (m_windowControl) {
        m_windowControl->setTitle(QStringLiteral("Pellorin"));
    } else {
        window()->setWindowTitle(QStringLiteral("Pellorin"));
    }
}

// ---------------------------------------------------------------- Native dialogs

void PellorinHome::prepareForNativeDialog()
{
    if (m_windowControl) {
        m_windowControl->focus();
    } else {
        window()->raise();
        window()->activateWindow();
    }
}

void PellorinHome::runNativeDialog(const std::function<void()>& dialog)
{
    // A second native dialog while one is open is dropped, not queued.
    if (m_nativeDialogOpen) return;
    m_nativeDialogOpen = true;
    requestRebuild();
    prepareForNativeDialog();
    // The QPointer lets clearMark do nothing when this widget was destroyed while the dialog ran.
    QPointer<PellorinHome> self(this);
    const auto clearMark = [&] {
        if (!self) return;
        m_nativeDialogOpen = false;
        requestRebuild();
    };
    try {
        dialog();
    } catch (...) {
        clearMark();
        throw;
    }
    clearMark();
}

}  // namespace pellorin
