/*
 * The fake preview player records each command as a line in calls. Opens are queued until
 * completeOpen runs them. Play, pause, playOrPause and seek go through finish, which either holds
 * them until completeHeld or posts their completion to a later turn of the event loop. A command's
 * onSuccess step runs before its completion callback and only when the result is ok; this is how
 * play and pause report the new pause state.
 */
#include "support/fake_player.h"

namespace pellorin {

namespace {

QString seconds(std::chrono::microseconds value)
{
    // Microseconds to seconds with three decimals; for example, 1 500 000 µs gives 1.500.
    return QString::number(double(value.count()) / 1e6, 'f', 3);
}

}  // namespace

QString FakePreviewPlayer::seekLine(std::chrono::microseconds target, SeekMode mode)
{
    // Tests can call this static to build the exact line that seek records.
    return QStringLiteral("seek %1 %2").arg(seconds(target), mode == SeekMode::exact ? "exact" : "keyframe");
}

void FakePreviewPlayer::setVolume(double volume)
{
    calls.append(QStringLiteral("volume %1").arg(volume));
}

void FakePreviewPlayer::open(const QString& path, Completion done)
{
    calls.append(QStringLiteral("open ") + path);
    // Held until completeOpen, so the test chooses both the result and the moment.
    m_pendingOpens.append(std::move(done));
}

void FakePreviewPlayer::play(Completion done)
{
    calls.append(QStringLiteral("play"));
    finish(
        std::move(done),
        [this] {
            if (reportPauseOnCompletion) reportPaused(false);
        },
        PlayerResult::success());
}

void FakePreviewPlayer::pause(Completion done)
{
    calls.append(QStringLiteral("pause"));
    finish(
        std::move(done),
        [this] {
            if (reportPauseOnCompletion) reportPaused(true);
        },
        PlayerResult::success());
}

void FakePreviewPlayer::playOrPause(Completion done)
{
    calls.append(QStringLiteral("playOrPause"));
    finish(
        std::move(done),
        [this] {
            // Reports the opposite of the currently observed pause state.
            if (reportPauseOnCompletion) reportPaused(!observed().paused);
        },
        PlayerResult::success());
}

void FakePreviewPlayer::seek(std::chrono::microseconds target, SeekMode mode, Completion done)
{
    calls.append(seekLine(target, mode));
    // seekError only changes the result; seek has no onSuccess step.
    finish(std::move(done), {}, seekError ? PlayerResult::failure(*seekError) : PlayerResult::success());
}

void FakePreviewPlayer::setMuted(bool muted)
{
    calls.append(muted ? "mute on" : "mute off");
}

void FakePreviewPlayer::addSubtitle(const QString& path, const QString& title, const QString& language, Completion done)
{
    calls.append(QStringLiteral("sub-add %1 %2 %3").arg(path, title, language));
    // Completes through the base player's completeLater rather than finish, so holdCommands does
    // not hold it.
    completeLater(std::move(done), PlayerResult::success());
}

void FakePreviewPlayer::selectSubtitle(std::optional<int> trackId, Completion done)
{
    calls.append(QStringLiteral("sid ") + (trackId ? QString::number(*trackId) : QStringLiteral("no")));
    completeLater(std::move(done), PlayerResult::success());
}

void FakePreviewPlayer::setHrSeekDemuxerOffset(std::chrono::microseconds offset)
{
    calls.append(QStringLiteral("hr-seek-demuxer-offset ") + seconds(offset));
}

void FakePreviewPlayer::setVideoRotation(int degrees)
{
    calls.append(QStringLiteral("rotation %1").arg(degrees));
}

void FakePreviewPlayer::completeOpen(const PlayerResult& result)
{
    // With no waiting open this does nothing.
    if (m_pendingOpens.isEmpty()) return;
    Completion done = m_pendingOpens.takeFirst();
    // Runs at once, inside this call; an empty completion is skipped.
    if (done) done(result);
}

void FakePreviewPlayer::completeHeld(const PlayerResult& result)
{
    // The list is swapped out first, so a command issued from a callback is held for the next
    // completeHeld instead of joining this loop.
    const QList<Held> held = std::exchange(m_held, {});
    for (const Held& entry : held) {
        if (result.ok && entry.onSuccess) entry.onSuccess();
        if (entry.done) entry.done(result);
    }
}

QStringList FakePreviewPlayer::callsStartingWith(const QString& prefix) const
{
    QStringList result;
    for (const QString& line : calls)
        if (line.startsWith(prefix)) result.append(line);
    return result;
}

void FakePreviewPlayer::emitFrame(const QImage& frame)
{
    m_frame = frame;
    // The frame is stored before the signal, so a slot that calls currentFrame sees the new frame.
    emit frameReady();
}

void FakePreviewPlayer::finish(Completion done, std::function<void()> onSuccess, const PlayerResult& result)
{
    if (holdCommands) {
        m_held.append({std::move(done), std::move(onSuccess)});
        return;
    }
    // Queued to this object, so the completion runs on a later turn of the event loop, never
    // inside the command call; the result is copied into the lambda.
    QMetaObject::invokeMethod(
        this,
        [done = std::move(done), onSuccess = std::move(onSuccess), result] {
            if (result.ok && onSuccess) onSuccess();
            if (done) done(result);
        },
        Qt::QueuedConnection);
}

}  // namespace pellorin
