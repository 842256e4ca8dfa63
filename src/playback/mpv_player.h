#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <optional>

#include <QHash>
#include <QImage>
#include <QLibrary>
#include <QList>
#include <QSize>

#include "playback/preview_player.h"

struct mpv_handle;
struct mpv_render_context;
struct mpv_event;

namespace pellorin {

struct MpvFunctions;

// The preview player on libmpv, opened at run time from a library path. It
// renders with libmpv's software renderer into an image at the video's
// displayed size. It may be made on a worker and moved to the thread that
// uses it (the GUI thread), where everything then runs: libmpv's callbacks
// only post a queued drain of its events to the player's thread.
class MpvPlayer : public PreviewPlayer {
    Q_OBJECT
public:
    struct Options {
        // No audio output ("ao=null"), for tests.
        bool nullAudio = false;
    };

    // Loads the library, creates and initialises the player and its render
    // context. Gives null and the error text when any step fails. May run on
    // a worker, which then moves the player to the thread that uses it.
    static std::unique_ptr<MpvPlayer> create(const QString& libraryPath, const Options& options, QString* error);
    // Maps the library into the process, so that a later create() finds it
    // loaded. Safe on any thread; a failure is left for create() to report.
    static void preloadLibrary(const QString& libraryPath);

    ~MpvPlayer() override;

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
    // Frame buffers the player keeps for rendering into (at most
    // frameBufferCount); for checks of their reuse.
    int frameBuffersHeld() const;
    static constexpr int frameBufferCount = 2;

    // Frames rendered so far, and how long the last render took.
    qint64 renderedFrames() const { return m_renderedFrames; }
    qint64 lastRenderNanoseconds() const { return m_lastRenderNanoseconds; }

private:
    MpvPlayer();
    bool initialise(const QString& libraryPath, const Options& options, QString* error);

    static void wakeup(void* self);
    static void renderUpdate(void* self);
    void drainEvents();
    void handleEvent(const mpv_event& event, std::optional<bool>* pausedReport);
    void renderFrame();
    // Sets the filter that turns the picture upright for this rotation, when
    // it is not the one set; `done` runs once libmpv has it (at once when it
    // was set, unless `onlyOnChange`).
    void applyUprightFilter(int degrees, Completion done, bool onlyOnChange = false);
    // Reads the opening file's tracks, sets its turn and continues the hook.
    void turnBeforeDecoding(quint64 hookId);

    // One libmpv request waiting for its reply.
    struct Request {
        enum class Kind { command, loadfile } kind = Kind::command;
        Completion done;
    };
    quint64 sendCommand(const QStringList& args, Completion done, Request::Kind kind = Request::Kind::command);
    void setPropertyAsync(const char* name, const QString& value, Completion done = {});

    // A seek or track command waiting for the open to complete.
    struct Deferred {
        std::function<void(Completion)> send;
        Completion done;
    };
    // Sends at once when a file is open, waits when one is opening, fails
    // when none is.
    void whenOpen(std::optional<Deferred>* slot, std::function<void(Completion)> send, Completion done);
    void completeOpen(const PlayerResult& result);
    void noteEntryStarted(qint64 entry);
    void noteEntryLoaded(qint64 entry);
    void noteEntryEnded(qint64 entry, const PlayerResult& failure);

    QLibrary m_library;
    std::unique_ptr<MpvFunctions> m_api;
    mpv_handle* m_handle = nullptr;
    mpv_render_context* m_render = nullptr;
    std::atomic<bool> m_drainPosted{false};
    std::atomic<bool> m_renderPosted{false};
    quint64 m_nextRequest = 1000;
    QHash<quint64, Request> m_requests;

    // The open in progress: its loadfile request, then the playlist entry
    // the reply named.
    struct Opening {
        quint64 request = 0;
        std::optional<qint64> entry;
        Completion done;
    };
    std::optional<Opening> m_opening;
    // What happened to entries before the loadfile reply named them.
    QHash<qint64, std::optional<PlayerResult>> m_entryOutcomes;
    std::optional<qint64> m_currentEntry;
    bool m_fileOpen = false;
    std::optional<Deferred> m_deferredSeek;
    std::optional<Deferred> m_deferredTrack;

    // The turn: the filter set in libmpv, the rotation the probe gave for the
    // file opening, and the track reads of pending hooks (request -> hook).
    QString m_appliedFilter;
    std::optional<int> m_probedRotation;
    QHash<quint64, quint64> m_hookTrackReads;
    // Frames are taken only once the opened file has loaded (its entry is not
    // the one shown when the open began).
    std::optional<qint64> m_entryBeforeOpen;
    bool m_framesAllowed = true;

    qint64 m_displayWidth = 0;
    qint64 m_displayHeight = 0;
    bool m_frameWaiting = false;
    // The shown frame shares one of the buffers; a buffer is rendered into
    // again only when nobody else holds it, so a frame in a painter's hands
    // is never written to.
    QImage m_frame;
    std::array<QImage, frameBufferCount> m_frameBuffers;
    // A buffer to render into now; null when none is free, and then, for a
    // size none has, new buffers are made on a worker and the frame waiting
    // is rendered once they arrive.
    QImage* freeFrameBuffer(int width, int height);
    // The slots that may take a new buffer of `size`, empty ones first; a
    // free buffer of that size goes to `reusable` instead.
    QList<QImage*> replaceableFrameBuffers(const QSize& size, QImage** reusable);
    void makeFrameBuffers(const QSize& size, int count);
    QSize m_frameBuffersBeingMade;
    qint64 m_renderedFrames = 0;
    qint64 m_lastRenderNanoseconds = 0;
};

}  // namespace pellorin
