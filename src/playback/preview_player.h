#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

namespace pellorin {

// How a command sent to the player ended: ok, or failed with the player's
// error text.
struct PlayerResult {
    bool ok = true;
    QString error;

    static PlayerResult success() { return {}; }
    static PlayerResult failure(const QString& error) { return {.ok = false, .error = error}; }
};

// One entry of the player's track list ("track-list").
struct PlayerTrack {
    int id = 0;
    QString type;                // "video", "audio" or "sub"
    std::optional<int> ffIndex;  // the demuxer's stream index, as ffprobe numbers streams
    QString title;
    QString language;
    QString codec;
    bool external = false;
    QString externalFilename;
    bool selected = false;

    bool operator==(const PlayerTrack&) const = default;
};

// How a seek lands: on the exact time asked, or on the nearest keyframe
// (cheap, for seeks sent while the position slider is dragged).
enum class SeekMode { exact, keyframe };

// The values the player reports. Each changes only through the report
// functions, which emit the matching signal only when the value changes.
struct PlayerObservedValues {
    std::optional<std::chrono::microseconds> position;  // "time-pos"
    std::optional<std::chrono::microseconds> duration;  // "duration"
    bool paused = true;                                 // "pause"
    double volume = 100.0;                              // "volume"
    bool eofReached = false;                            // "eof-reached"
    QList<PlayerTrack> tracks;                          // "track-list"
    QString subText;                                    // "sub-text"
};

// The preview player as the home screen drives it. The playback library's
// player implements it; tests use a fake.
//
// Every command completes asynchronously, on the GUI thread, with a
// PlayerResult; a completion never runs after the player is destroyed.
// Seeks and track commands sent before an open has completed wait for it:
// the latest of each kind is applied once the open completes, and all fail
// when it fails.
class PreviewPlayer : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(const PlayerResult&)>;

    using QObject::QObject;
    ~PreviewPlayer() override;

    // Volume in percent, 0 to 100; does not wait for the player.
    virtual void setVolume(double volume) = 0;

    // Opens `path` in place of what was loaded, paused on its first frame.
    // Completes when the file is loaded, or fails with the player's error
    // text (a missing file, an unknown format, a folder).
    virtual void open(const QString& path, Completion done);
    virtual void play(Completion done = {});
    virtual void pause(Completion done = {});
    virtual void playOrPause(Completion done = {});
    // An absolute seek; completes when the player has taken the command.
    virtual void seek(std::chrono::microseconds target, SeekMode mode = SeekMode::exact, Completion done = {});
    virtual void setMuted(bool muted);

    // Adds an external subtitle file as a track and selects it.
    virtual void addSubtitle(const QString& path, const QString& title, const QString& language, Completion done = {});
    // Selects the subtitle track with this id, or none ("no") without one.
    virtual void selectSubtitle(std::optional<int> trackId, Completion done = {});

    // How far before an exact seek's target the demuxer starts reading, so
    // exact seeks land on containers with sparse seek points (MPEG-TS).
    // Applies at once, also to the open file.
    virtual void setHrSeekDemuxerOffset(std::chrono::microseconds offset);
    // The rotation the probe reported (0, 90, 180 or 270 degrees) for the
    // file open or opening; the player turns the picture upright itself. A
    // new open forgets it: until it is given, the player turns each file by
    // its own reading of the file, before the file's first frame.
    virtual void setVideoRotation(int degrees);

    // The latest rendered frame at the video's displayed size; null before
    // the first frame of the file opened last.
    virtual QImage currentFrame() const;

    const PlayerObservedValues& observed() const { return m_observed; }

signals:
    void positionChanged(std::chrono::microseconds position);
    void durationChanged(std::chrono::microseconds duration);
    void pausedChanged(bool paused);
    void volumeChanged(double volume);
    void eofReachedChanged(bool eofReached);
    void tracksChanged(const QList<pellorin::PlayerTrack>& tracks);
    void subTextChanged(const QString& text);
    // A new frame is in currentFrame().
    void frameReady();

protected:
    // Runs `done` with `result` on the next turn of the event loop, unless
    // the player is gone by then.
    void completeLater(Completion done, const PlayerResult& result);

    void reportPosition(std::optional<std::chrono::microseconds> position);
    void reportDuration(std::optional<std::chrono::microseconds> duration);
    void reportPaused(bool paused);
    void reportVolume(double volume);
    void reportEofReached(bool eofReached);
    void reportTracks(const QList<PlayerTrack>& tracks);
    void reportSubText(const QString& text);

private:
    PlayerObservedValues m_observed;
};

}  // namespace pellorin
