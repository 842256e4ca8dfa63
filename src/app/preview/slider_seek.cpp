/*
 * Throttles slider drags. update moves the playhead through the hooks at once and keeps only the
 * newest target. A single-shot timer sends that target to the player as a keyframe seek when it
 * fires. end stops the timer, drops the target and hands the release position to the exact-seek
 * hook. The timer is created on the first update that finds a player and lives until shutDown.
 */
#include "app/preview/slider_seek.h"

#include <utility>

#include <QTimer>

#include "playback/preview_player.h"

namespace pellorin {

using namespace std::chrono_literals;

namespace {

constexpr auto kSliderSeekInterval = 35ms;

}  // namespace

SliderSeek::SliderSeek(Hooks hooks) : m_hooks(std::move(hooks)) {}

SliderSeek::~SliderSeek() = default;

void SliderSeek::begin()
{
    m_hooks.started();
    m_seeking = true;
}

void SliderSeek::update(Micros position)
{
    const Micros c = m_hooks.showAt(position);
    // Only the newest clamped position is kept, so earlier moves within one interval are never
    // sent.
    m_target = c;
    // Without a player the playhead still moves, but no timer is created or started.
    if (!m_hooks.player()) return;
    if (!m_timer) {
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        m_timer->setInterval(kSliderSeekInterval);
        QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] {
            // While dragging, keyframe seeks: exact ones sent this often
            // would never finish. The exact seek comes at release.
            PreviewPlayer* player = m_hooks.player();
            // std::exchange clears the target as it is sent, so a later fire with no newer move
            // sends nothing.
            if (m_target && player) player->seek(*std::exchange(m_target, std::nullopt), SeekMode::keyframe);
        });
    }
    // A running timer is not restarted, so a steady drag seeks once per interval instead of being
    // postponed by each move.
    if (!m_timer->isActive()) m_timer->start();
}

void SliderSeek::end(Micros position)
{
    if (m_timer) m_timer->stop();
    // The target is cleared before the release hook, so no pending keyframe seek can follow the
    // exact one.
    m_target.reset();
    m_seeking = false;
    m_hooks.released(position);
}

void SliderSeek::forgetMedia()
{
    m_seeking = false;
    if (m_timer) m_timer->stop();
    m_target.reset();
}

void SliderSeek::shutDown()
{
    // Destroying the timer stops it, and its connection to the lambda that captures this goes with
    // it.
    m_timer.reset();
}

}  // namespace pellorin
