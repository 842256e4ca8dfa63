#pragma once

#include <memory>

#include <QImage>
#include <QList>
#include <QStringList>

#include "playback/preview_player.h"

namespace pellorin {

// A player for screen tests: it records every call as a line of text, holds
// opens until the test completes them, completes the other commands on the
// next turn of the event loop (or holds them too), and lets the test report
// the observed values.
//
// Recorded lines: "open <path>", "play", "pause", "playOrPause",
// "seek <seconds, 3 decimals> exact|keyframe", "volume <v>", "mute on|off",
// "sub-add <path> <title> <language>", "sid <id>|no",
// "hr-seek-demuxer-offset <seconds, 3 decimals>", "rotation <degrees>".
class FakePreviewPlayer : public PreviewPlayer {
public:
    using PreviewPlayer::PreviewPlayer;

    QStringList calls;
    // When set, seeks fail with this text.
    std::optional<QString> seekError;
    // When set, play, pause and seeks wait for completeHeld().
    bool holdCommands = false;
    // Play and pause report the new pause value when they complete.
    bool reportPauseOnCompletion = true;

    void setVolume(double volume) override;
    void open(const QString& path, Completion done) override;
    void play(Completion done = {}) override;
    void pause(Completion done = {}) override;
    void playOrPause(Completion done = {}) override;
    void seek(std::chrono::microseconds target, SeekMode mode = SeekMode::exact, Completion done = {}) override;
    void setMuted(bool muted) override;
    void addSubtitle(const QString& path, const QString& title, const QString& language, Completion done = {}) override;
    void selectSubtitle(std::optional<int> trackId, Completion done = {}) override;
    void setHrSeekDemuxerOffset(std::chrono::microseconds offset) override;
    void setVideoRotation(int degrees) override;
    QImage currentFrame() const override { return m_frame; }

    // Opens waiting for completion, oldest first.
    int pendingOpens() const { return int(m_pendingOpens.size()); }
    // Completes the oldest waiting open (at once, not later).
    void completeOpen(const PlayerResult& result = PlayerResult::success());
    int heldCommands() const { return int(m_held.size()); }
    // Completes every held command with `result`, oldest first.
    void completeHeld(const PlayerResult& result = PlayerResult::success());

    // The recorded lines that start with `prefix`.
    QStringList callsStartingWith(const QString& prefix) const;
    static QString seekLine(std::chrono::microseconds target, SeekMode mode = SeekMode::exact);

    // Reports as the player would.
    void emitPosition(std::chrono::microseconds position) { reportPosition(position); }
    void emitDuration(std::chrono::microseconds duration) { reportDuration(duration); }
    void emitPaused(bool paused) { reportPaused(paused); }
    void emitVolume(double volume) { reportVolume(volume); }
    void emitEofReached(bool eofReached) { reportEofReached(eofReached); }
    void emitTracks(const QList<PlayerTrack>& tracks) { reportTracks(tracks); }
    void emitSubText(const QString& text) { reportSubText(text); }
    void emitFrame(const QImage& frame);

private:
    struct Held {
        Completion done;
        std::function<void()> onSuccess;
    };
    void finish(Completion done, std::function<void()> onSuccess, const PlayerResult& result);

    QList<Completion> m_pendingOpens;
    QList<Held> m_held;
    QImage m_frame;
};

}  // namespace pellorin

namespace fixtures {

// What the fake players of one test were told.
struct PlayerLog {
    int created = 0;
    QList<double> volumes;
};

// The screen tests' fake player, its making and its volumes counted in `log`.
class FakePlayer : public pellorin::FakePreviewPlayer {
public:
    explicit FakePlayer(std::shared_ptr<PlayerLog> log) : m_log(std::move(log)) { ++m_log->created; }
    void setVolume(double volume) override
    {
        m_log->volumes.append(volume);
        FakePreviewPlayer::setVolume(volume);
    }

private:
    std::shared_ptr<PlayerLog> m_log;
};

}  // namespace fixtures
