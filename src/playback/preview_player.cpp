/*
 * Gives the preview player's default behaviour. Each command a subclass does not override fails
 * with a fixed "not supported" text, and that failure is delivered asynchronously. Setters that
 * are not overridden do nothing, and currentFrame gives a null image. The report functions are the
 * only writers of the observed values: each compares the new value with the stored one and emits
 * its signal only on a change, so repeated reports of the same value stay silent.
 */
#include "playback/preview_player.h"

#include <QMetaObject>

namespace pellorin {

namespace {

const QString unsupported = QStringLiteral("Not supported by this player");

}  // namespace

PreviewPlayer::~PreviewPlayer() = default;

void PreviewPlayer::open(const QString&, Completion done)
{
    // The failure is queued rather than run here, so callers get the same later, asynchronous
    // completion that a real player gives.
    completeLater(std::move(done), PlayerResult::failure(unsupported));
}
void PreviewPlayer::play(Completion done)
{
    completeLater(std::move(done), PlayerResult::failure(unsupported));
}
void PreviewPlayer::pause(Completion done)
{
    completeLater(std::move(done), PlayerResult::failure(unsupported));
}
void PreviewPlayer::playOrPause(Completion done)
{
    completeLater(std::move(done), PlayerResult::failure(unsupported));
}

void PreviewPlayer::seek(std::chrono::microseconds, SeekMode, Completion done)
{
    completeLater(std::move(done), PlayerResult::failure(unsupported));
}

void PreviewPlayer::setMuted(bool) {}

void PreviewPlayer::addSubtitle(const QString&, const QString&, const QString&, Completion done)
{
    completeLater(std::move(done), PlayerResult::failure(unsupported));
}

void PreviewPlayer::selectSubtitle(std::optional<int>, Completion done)
{
    completeLater(std::move(done), PlayerResult::failure(unsupported));
}

void PreviewPlayer::setHrSeekDemuxerOffset(std::chrono::microseconds) {}
void PreviewPlayer::setVideoRotation(int) {}
QImage PreviewPlayer::currentFrame() const
{
    return {};
}

void PreviewPlayer::completeLater(Completion done, const PlayerResult& result)
{
    // An empty completion is dropped without queueing anything.
    if (!done) return;
    // The call is queued with this player as the context object, so it runs on the player's thread
    // on a later event-loop turn, and Qt discards it if the player is destroyed first.
    QMetaObject::invokeMethod(
        this, [done = std::move(done), result] { done(result); }, Qt::QueuedConnection);
}

void PreviewPlayer::reportPosition(std::optional<std::chrono::microseconds> position)
{
    // A report of no position clears the stored value but emits nothing, since the signal carries
    // only a real position; the next real position then emits even if it equals the last one.
    if (position == m_observed.position) return;
    m_observed.position = position;
    if (position) emit positionChanged(*position);
}

void PreviewPlayer::reportDuration(std::optional<std::chrono::microseconds> duration)
{
    if (duration == m_observed.duration) return;
    m_observed.duration = duration;
    if (duration) emit durationChanged(*duration);
}

void PreviewPlayer::reportPaused(bool paused)
{
    if (paused == m_observed.paused) return;
    m_observed.paused = paused;
    emit pausedChanged(paused);
}

void PreviewPlayer::reportVolume(double volume)
{
    // The volume is compared exactly, so any tiny difference counts as a change and emits.
    if (volume == m_observed.volume) return;
    m_observed.volume = volume;
    emit volumeChanged(volume);
}

void PreviewPlayer::reportEofReached(bool eofReached)
{
    if (eofReached == m_observed.eofReached) return;
    m_observed.eofReached = eofReached;
    emit eofReachedChanged(eofReached);
}

void PreviewPlayer::reportTracks(const QList<PlayerTrack>& tracks)
{
    if (tracks == m_observed.tracks) return;
    m_observed.tracks = tracks;
    emit tracksChanged(tracks);
}

void PreviewPlayer::reportSubText(const QString& text)
{
    if (text == m_observed.subText) return;
    m_observed.subText = text;
    emit subTextChanged(text);
}

}  // namespace pellorin
