/*
 * Runs the preview side of the home screen. It makes the playback player lazily, on a worker when
 * the environment offers a hook for that, opens each loaded file in it, and turns the player's
 * signals into the preview state shown by refreshPreview and refreshPlayhead. User seeks, frame
 * and keyframe steps and clip jumps go through startUserSeek, which marks a pending target so
 * player positions are held back until the seek settles. A clip preview is a start, end and name
 * in the preview state, and position, pause and end-of-file reports decide when it loops, pauses
 * or is cancelled. Generation counters for the media load, the seek and the subtitles let late
 * callbacks drop results that a newer request has overtaken.
 */
#include <QBoxLayout>
#include <QFrame>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include "app/home/pellorin_home.h"

#include "app/clips/clips_logic.h"
#include "app/preview/preview_area.h"
#include "app/preview/preview_logic.h"
#include "app/preview/transport_row.h"
#include "app/preview/video_surface.h"
#include "app/theme/theme_style.h"
#include "platform/display_wake.h"
#include "services/background.h"

#include <algorithm>

namespace pellorin {

using namespace std::chrono_literals;
using Micros = std::chrono::microseconds;

// How long a pause near the media's end waits for libmpv's eof-reached.
constexpr int kMediaEndPauseWaitMs = 500;

namespace {

// The gap between the preview area, the transport row and the timeline.
constexpr int previewColumnGap = 10;
// How long a user seek settles before the player's position is trusted.
constexpr auto seekSettleTime = 120ms;
// At most one slider seek leaves per this interval.

// A player made on a worker, on its way to the GUI thread. One that never
// arrives (the screen went first) is deleted on the GUI thread, where it lives.
struct PlayerMadeOnWorker {
    std::unique_ptr<PreviewPlayer> player;
    // If the completion adopted the player, this holds null and does nothing. Otherwise the
    // player, already moved to the GUI thread, is passed to deleteLater rather than destroyed on
    // whichever thread drops the last shared_ptr.
    ~PlayerMadeOnWorker()
    {
        if (player) player.release()->deleteLater();
    }
};

// The operations below that take a `done` call this on their early returns as well as after the
// player replies, so callers can wait on them.
void finish(const std::function<void()>& done)
{
    if (done) done();
}

}  // namespace

// ---------------------------------------------------------------- Player and surface

void PellorinHome::checkPlaybackLibrary()
{
    // Only whether the playback library is there: the library, the player
    // and its render context come with the first media load.
    m_previewState.available = m_environment.previewAvailable ? m_environment.previewAvailable() : false;
}

// The player's signal connections are cut before the player goes, so no signal reaches this object
// mid-teardown. Marking creation as tried stops both createPreviewPlayer and a worker's late
// completion from installing a new player.
void PellorinHome::endPreview()
{
    for (const QMetaObject::Connection& subscription : std::as_const(m_playerSubscriptions))
        QObject::disconnect(subscription);
    m_playerSubscriptions.clear();
    m_player.reset();
    m_previewState.playerCreationTried = true;
}

void PellorinHome::forgetPreviewMedia()
{
    // Clears what the preview state and the slider seek hold about the current media.
    m_previewState.forgetMedia();
    // The new file's picture, not the last one's: the surface holds none
    // until the player shows a frame of it.
    if (m_previewUi.surface) m_previewUi.surface->setFrame(QImage());
    m_sliderSeek.forgetMedia();
}

void PellorinHome::preparePreviewPlayer()
{
    // Runs at most once per screen: not before start, not after a creation attempt, and not while
    // a preparation is already under way.
    if (!m_started || m_previewState.playerCreationTried || m_previewState.playerPreparing) return;
    const bool onWorker = m_environment.createPlayerOnWorker || m_environment.preparePlayer;
    // With no playback library, or no worker hook, createPreviewPlayer makes the player right here
    // or records that there is none.
    if (!m_previewState.available || !onWorker) return createPreviewPlayer();
    // Loading the playback library and making the player take tens of
    // milliseconds; on a worker they run beside the media's probe. A screen
    // gone meanwhile gets nothing.
    m_previewState.playerPreparing = true;
    if (!m_environment.createPlayerOnWorker) {
        // With only a preparation hook, the worker just prepares, and the completion then makes
        // the player on this thread. The outcome is not inspected: whatever preparing did,
        // createPreviewPlayer runs and logs its own failure.
        runInBackground<bool>(
            this,
            [prepare = m_environment.preparePlayer] {
                prepare();
                return true;
            },
            [this](const Outcome<bool>&) { finishPreviewPlayerPreparation([this] { createPreviewPlayer(); }); });
        return;
    }
    // With a creation hook the player is made on the worker and carried back in a
    // PlayerMadeOnWorker, whose destructor disposes of it if nobody adopts it.
    runInBackground<std::shared_ptr<PlayerMadeOnWorker>>(
        this,
        [prepare = m_environment.preparePlayer, make = m_environment.createPlayerOnWorker, gui = thread()] {
            if (prepare) prepare();
            auto made = std::make_shared<PlayerMadeOnWorker>();
            // make() may return null, and adoptPreviewPlayer then turns the preview off.
            made->player = make();
            // Only the thread an object lives in may hand it on; the events
            // posted to it meanwhile go with it.
            if (made->player) made->player->moveToThread(gui);
            return made;
        },
        [this](const Outcome<std::shared_ptr<PlayerMadeOnWorker>>& made) {
            // The inner callback runs synchronously inside finishPreviewPlayerPreparation, so
            // capturing `made` by reference stays within its lifetime. Moving the player out
            // leaves the holder empty for its destructor.
            finishPreviewPlayerPreparation([this, &made] {
                if (made.ok()) return adoptPreviewPlayer(std::move(made.value()->player), std::nullopt);
                // A failed worker still counts as a creation attempt; adoptPreviewPlayer logs the
                // error and turns the preview off.
                adoptPreviewPlayer(nullptr, made.error());
            });
        });
}

void PellorinHome::finishPreviewPlayerPreparation(const std::function<void()>& adopt)
{
    m_previewState.playerPreparing = false;
    // A player made meanwhile on this thread, or a screen that ended, stays.
    if (!m_previewState.playerCreationTried) adopt();
    // An open requested while the player was being made was parked in openWaiting, and it is taken
    // out exactly once here.
    const std::optional<PreviewState::Open> waiting = std::exchange(m_previewState.openWaiting, std::nullopt);
    // A parked open from an older load is dropped, because the newer load makes its own open.
    if (!waiting || waiting->generation != m_mediaLoadGeneration) return;
    // Only an existing player with a still-current path gets the open. Otherwise the pending flag
    // clears, so the preview stops showing the loading state.
    if (m_player && isCurrentMedia(waiting->path)) return openInPreviewPlayer(waiting->path, waiting->generation);
    m_previewState.openPending = false;
    requestRebuild();
}

void PellorinHome::openPreviewMedia(const QString& path, int generation)
{
    // While a worker is still making the player, the open is parked for
    // finishPreviewPlayerPreparation. openPending keeps the preview showing the loading state
    // meanwhile.
    if (!m_player && m_previewState.playerPreparing) {
        m_previewState.openWaiting = PreviewState::Open{path, generation};
        m_previewState.openPending = true;
        requestRebuild();
        return;
    }
    // Otherwise the player is made now if no attempt has been made yet. With no player, the open
    // is dropped.
    createPreviewPlayer();
    if (!m_player) return;
    openInPreviewPlayer(path, generation);
}

void PellorinHome::openInPreviewPlayer(const QString& path, int generation)
{
    // Only a reply belonging to the current load clears this, so a stale reply cannot end a newer
    // load's wait.
    m_previewState.openPending = true;
    // The player completes nothing once it is gone, and it goes with the screen.
    m_player->open(path, [this, path, generation](const PlayerResult& opened) {
        if (generation == m_mediaLoadGeneration) {
            m_previewState.openPending = false;
            requestRebuild();
        }
        // A failure is logged even when it belongs to a stale load.
        if (!opened.ok) {
            appendLog(QStringLiteral("Preview could not open media: ") + opened.error);
            return;
        }
        // A later load of the same path opens the file again; only its open counts.
        if (generation != m_mediaLoadGeneration || !isCurrentMedia(path)) return;
        // isPreviewReady and the subtitle sync both wait for mediaOpened.
        m_previewState.mediaOpened = true;
        requestRebuild();
        syncPreviewSubtitleTrack();
    });
}

void PellorinHome::createPreviewPlayer()
{
    if (!m_started || m_previewState.playerCreationTried) return;
    // Without the library, or without a way to make a player, a null adoption records the attempt
    // and leaves the preview unavailable.
    if (!m_previewState.available || !m_environment.createPlayer) return adoptPreviewPlayer(nullptr, std::nullopt);
    std::unique_ptr<PreviewPlayer> player;
    std::optional<QString> failure;
    // A throwing factory becomes a logged failure. Exceptions not derived from std::exception are
    // not caught here.
    try {
        player = m_environment.createPlayer();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    adoptPreviewPlayer(std::move(player), failure);
}

void PellorinHome::adoptPreviewPlayer(std::unique_ptr<PreviewPlayer> player, const std::optional<QString>& failure)
{
    // Set before anything else, so no later path tries to make a player again.
    m_previewState.playerCreationTried = true;
    // Without the playback library, any player passed in is destroyed as this returns, and nothing
    // is logged.
    if (!m_previewState.available) return;
    m_player = std::move(player);
    // A null player turns the preview off, and refreshPreview then stops counting on a player
    // still to come.
    if (!m_player) m_previewState.available = false;
    if (failure) appendLog(QStringLiteral("Preview decoders could not be initialized: ") + *failure);
    initializePreviewPlayer();
    // The player starts at the volume the settings and controls left.
    if (m_player) m_player->setVolume(m_volume);
    requestRebuild();
}

void PellorinHome::initializePreviewPlayer()
{
    if (!m_player) return;
    // The surface serves as the video controller, and both isPreviewReady and refreshPreview
    // require it.
    m_videoController = m_previewUi.surface;
    // This object parents the wake lock, and handlePlayerPlaying keeps it active only while
    // playing.
    m_displayWakeLock = new DisplayWakeLock(QStringLiteral("Playing the preview"), this);
    PreviewPlayer* player = m_player.get();
    // Kept so endPreview can disconnect them. They feed the preview state, the volume and the
    // surface.
    m_playerSubscriptions = {
        connect(player, &PreviewPlayer::positionChanged, this, &PellorinHome::handlePlayerPosition),
        connect(player, &PreviewPlayer::durationChanged, this,
                [this](Micros duration) {
                    m_previewState.playerDuration = duration;
                    requestRebuild();
                }),
        connect(player, &PreviewPlayer::pausedChanged, this, [this](bool paused) { handlePlayerPlaying(!paused); }),
        connect(player, &PreviewPlayer::tracksChanged, this,
                [this] {
                    // Track changes that arrive with no file loaded are ignored.
                    if (loadedMedia().isLoaded()) syncPreviewSubtitleTrack();
                }),
        connect(player, &PreviewPlayer::volumeChanged, this,
                [this](double volume) {
                    // The player's own volume reports are clamped to the slider's 0–100 range
                    // before being stored.
                    m_volume = std::clamp(volume, 0.0, 100.0);
                    requestRebuild();
                }),
        connect(player, &PreviewPlayer::eofReachedChanged, this, &PellorinHome::handlePlayerEndReached),
        connect(player, &PreviewPlayer::subTextChanged, m_previewUi.surface, &VideoSurface::setSubtitleText),
        connect(player, &PreviewPlayer::frameReady, this,
                [this] {
                    // On each frameReady the player's current frame is read and handed to the
                    // surface, if the surface still exists.
                    if (m_previewUi.surface) m_previewUi.surface->setFrame(m_player->currentFrame());
                }),
    };
}

void PellorinHome::buildPreviewWorkspace()
{
    // The column is installed on the workspace widget. The area takes all spare height (stretch
    // 1), and the transport row takes its natural height.
    auto* column = new QVBoxLayout(m_pageUi.previewWorkspace);
    // The timeline under the row is placed by the page, in the same column.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_previewUi.area = new PreviewArea({.promptClicked = [this] { pickInputFile(); },
                                        .pressed =
                                            [this] {
                                                if (loadedMedia().isLoaded()) requestEditorFocus();
                                            },
                                        .wheel = [this](QWheelEvent* event) { handlePreviewWheel(event); }},
                                       m_pageUi.previewWorkspace);
    m_previewUi.area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The surface starts hidden, as a child of the area, and setSurface hands it to the area.
    m_previewUi.surface = new VideoSurface(m_previewUi.area);
    m_previewUi.surface->hide();
    // The overlay's frames and the pan's limits follow the preview area's size.
    connect(m_previewUi.surface, &VideoSurface::resized, this, [this] { refreshCropOverlay(); });
    m_previewUi.area->setSurface(m_previewUi.surface);
    column->addWidget(m_previewUi.area, 1);
    column->addSpacing(previewColumnGap);

    // Each transport control forwards to the matching user operation of this class.
    m_previewUi.transport =
        new TransportRow({.playOrPause = [this] { playOrPauseFromUser(); },
                          .previewClip = [this] { previewSelectedClip(); },
                          .toggleMute = [this] { togglePreviewMute(); },
                          .volumeChanged = [this](double volume,
                                                  bool finished) { setPreviewVolumeFromSlider(volume, finished); },
                          .seekRelative = [this](Micros delta) { seekRelativeFromUser(delta); },
                          .seekFrame = [this](bool forward) { seekFrame(forward); },
                          .seekKeyframe = [this](bool forward) { seekKeyframe(forward); },
                          .seekClipStart = [this] { seekToSelectedClipStartFromUser(); },
                          .seekClipEnd = [this] { seekToSelectedClipEndFromUser(); },
                          .toggleSidePanel = [this] { toggleSidePanel(); }},
                         m_pageUi.previewWorkspace);
    column->addWidget(m_previewUi.transport);
}

void PellorinHome::refreshPreview()
{
    // Nothing is refreshed before the workspace is built.
    if (!m_previewUi.transport) return;
    // Video shows only when the file is opened and both the player and the surface exist.
    const bool videoShown = m_previewState.available && m_previewState.mediaOpened && m_player && m_videoController;
    const bool hasMedia = loadedMedia().isLoaded();
    // A file the player is still opening is loading too: no notice yet.
    const bool loading = m_isLoadingMedia || m_previewState.openPending;
    // A player still to come (made by the first load) counts as one.
    const bool hasPlayer = m_previewState.available && (m_player || !m_previewState.playerCreationTried);
    // preview::previewContent picks what the area shows from these four facts.
    m_previewUi.area->setModel({
        .content = preview::previewContent(hasMedia, hasPlayer, videoShown, loading),
        .loading = m_isLoadingMedia,
        .clipPreviewName = m_previewState.clipPreviewName,
        .nativeDialogOpen = m_nativeDialogOpen,
    });
    // Runs on every refresh; rotation and seek offset reach the player only when their values
    // change.
    applyProbedPreviewSettings();
    refreshCropOverlay();

    const bool validSelection = m_clipList.contains(m_selectedClipIndex);
    TransportRowModel model{
        .ready = isPreviewReady(),
        .media = loadedMedia().isLoaded(),
        .playing = m_previewState.isPlaying,
        .hasVideoKeyframes = hasVideoKeyframes(),
        .canSeekKeyframes = canSeekKeyframes(),
        .validSelection = validSelection,
        .showSidePanel = m_showSidePanel,
        .volume = m_volume,
        .scale = m_interfaceScale,
        .iconColor = ApplicationTheme::current().scheme.onSurface,
        .position = m_previewState.position,
        .duration = effectiveDuration(),
    };
    // The clip bounds go into the model only for a valid selection; otherwise they keep the
    // model's defaults.
    if (validSelection) {
        model.clipStart = m_clips[*m_selectedClipIndex].start();
        model.clipEnd = m_clips[*m_selectedClipIndex].end();
    }
    m_previewUi.transport->setModel(model);
}

void PellorinHome::refreshPlayhead()
{
    // Moves only the transport slider and the timeline playhead, which is lighter than a full
    // refreshPreview while the position changes.
    if (m_previewUi.transport) m_previewUi.transport->setPosition(m_previewState.position, effectiveDuration());
    refreshTimelinePlayhead();
    // The portrait frame follows the playhead along its reframe points.
    if (m_clipList.contains(m_selectedClipIndex) && m_clips[*m_selectedClipIndex].transform().motionCropEnabled())
        refreshCropOverlay();
}

bool PellorinHome::isPreviewReady() const
{
    return loadedMedia().isLoaded() && m_previewState.available && m_previewState.mediaOpened && m_player &&
           m_videoController;
}

void PellorinHome::applyProbedPreviewSettings()
{
    if (!m_player || !loadedMedia().probe) return;
    const std::optional<MediaStreamInfo> video = loadedMedia().probe->videoStream();
    const double rotation = video && video->rotation() ? *video->rotation() : 0.0;
    // The rotation in degrees is rounded and folded into 0..359; for example, -90 gives 270 and
    // 450 gives 90.
    const int turn = ((int(std::lround(rotation)) % 360) + 360) % 360;
    // Sent only on change, so repeated refreshes do not send it again.
    if (m_previewState.appliedRotation != turn) {
        m_previewState.appliedRotation = turn;
        m_player->setVideoRotation(turn);
    }
    // Only containers that need it, and only once keyframes are known, get the hr-seek demuxer
    // offset derived from those keyframes.
    if (preview::needsHrSeekDemuxerOffset(loadedMedia().probe->formatName()) && !loadedMedia().keyframes.isEmpty()) {
        const Micros offset = preview::hrSeekDemuxerOffset(loadedMedia().keyframes, effectiveDuration());
        if (m_previewState.appliedHrSeekDemuxerOffset != offset) {
            m_previewState.appliedHrSeekDemuxerOffset = offset;
            m_player->setHrSeekDemuxerOffset(offset);
        }
    }
}

// ---------------------------------------------------------------- Reported values

Micros PellorinHome::effectiveDuration() const
{
    // Passes the probed duration, when there is a probe, along with the player's reported one, and
    // preview::effectiveDuration chooses between them.
    return preview::effectiveDuration(loadedMedia().probe ? std::optional<Micros>(loadedMedia().probe->duration())
                                                          : std::nullopt,
                                      m_previewState.playerDuration);
}

Micros PellorinHome::clampTimelinePosition(Micros position) const
{
    return preview::clampTimelinePosition(position, effectiveDuration());
}

void PellorinHome::handlePlayerPosition(Micros position)
{
    // While a seek is in flight the report is stored rather than shown. The newest stored report
    // is applied when the seek settles or fails.
    if (m_previewState.pendingSeekTarget || m_sliderSeek.seeking()) {
        m_previewState.pendingSeekReportedPosition = position;
        return;
    }
    applyConfirmedPlayerPosition(position);
}

void PellorinHome::applyConfirmedPlayerPosition(Micros position)
{
    // The last position can overshoot the duration (audio); it is clamped.
    const Micros p = clampTimelinePosition(position);
    // While a start, pause or loop is under way the end check is skipped, so one crossing triggers
    // one action. For example, a clip ending at 10 s with p at 10.02 s pauses or loops once.
    const bool clipPreviewBusy = m_previewState.isStartingClipPreview || m_previewState.isPausingClipPreview ||
                                 m_previewState.isLoopingClipPreview;
    if (m_previewState.clipPreviewEnd && !clipPreviewBusy && p >= *m_previewState.clipPreviewEnd) {
        if (m_loopClipPreview) loopClipPreviewToStart();
        else pauseAtClipPreviewEnd();
    }
    // The position is stored after the check, so the playhead shows the value that crossed the
    // end.
    m_previewState.position = p;
    refreshPlayhead();
}

void PellorinHome::handlePlayerPlaying(bool playing)
{
    m_previewState.isPlaying = playing;
    if (m_displayWakeLock) m_displayWakeLock->setActive(playing);
    const bool clipPreviewBusy = m_previewState.isStartingClipPreview || m_previewState.isPausingClipPreview ||
                                 m_previewState.isLoopingClipPreview;
    // A pause from outside ends the clip preview; the pause libmpv makes at
    // the end of the media is the clip's end instead. That pause can arrive
    // before eof-reached, in an earlier batch of events.
    if (!playing && m_previewState.clipPreviewEnd && !clipPreviewBusy && !(m_player && m_player->observed().eofReached)) {
        // A clip ending short of the media's end was paused from outside, so its preview ends now.
        if (!clipEndsAtMediaEnd()) {
            cancelClipPreview();
        } else {
            // Judged once eof-reached had time to arrive.
            const std::optional<Micros> end = m_previewState.clipPreviewEnd;
            // The captured end makes a timer from an earlier preview do nothing once another
            // preview has started. The timer also stands down if playback resumed, a clip action
            // is running, or eof-reached arrived.
            QTimer::singleShot(kMediaEndPauseWaitMs, this, [this, end] {
                const bool busy = m_previewState.isStartingClipPreview || m_previewState.isPausingClipPreview ||
                                  m_previewState.isLoopingClipPreview;
                if (m_previewState.clipPreviewEnd != end || m_previewState.isPlaying || busy) return;
                if (m_player && m_player->observed().eofReached) return;
                cancelClipPreview();
            });
        }
    }
    requestRebuild();
}

bool PellorinHome::clipEndsAtMediaEnd() const
{
    // The last position libmpv reports stays up to a frame short of the end.
    constexpr Micros slack = 250ms;
    const Micros duration = effectiveDuration();
    // With a 60 s duration, a clip ending at 59.8 s counts as ending at the media's end and one
    // ending at 59.7 s does not. With no known duration, no clip counts.
    return duration > 0us && m_previewState.clipPreviewEnd && *m_previewState.clipPreviewEnd >= duration - slack;
}

void PellorinHome::handlePlayerEndReached(bool eofReached)
{
    // At the media's end the last position can stay short of the duration,
    // so the end of the media is the end of a clip that ends there.
    const bool clipPreviewBusy = m_previewState.isStartingClipPreview || m_previewState.isPausingClipPreview ||
                                 m_previewState.isLoopingClipPreview;
    // Only a rising edge acts, and only while a clip preview runs with no clip action under way.
    if (!eofReached || !m_previewState.clipPreviewEnd || clipPreviewBusy) return;
    if (m_loopClipPreview) loopClipPreviewToStart();
    else pauseAtClipPreviewEnd();
}

// ---------------------------------------------------------------- User seeks

void PellorinHome::seekToFromUser(Micros target, bool updateImmediately, std::function<void()> done)
{
    // With no nudge, the player is asked for exactly the target.
    startUserSeek(target, updateImmediately, 0us, std::move(done));
}

void PellorinHome::startUserSeek(Micros target, bool updateImmediately, Micros nudge, std::function<void()> done)
{
    // Any seek made by the user ends a running clip preview.
    cancelClipPreview();
    const Micros t = clampTimelinePosition(target);
    // With updateImmediately the playhead jumps before the player answers. Otherwise it moves when
    // the player confirms, or at once when there is no player.
    if (updateImmediately) {
        m_previewState.position = t;
        refreshPlayhead();
    }
    if (!m_player) {
        if (!updateImmediately) {
            m_previewState.position = t;
            refreshPlayhead();
        }
        finish(done);
        return;
    }
    // Each seek raises the generation. Callbacks from an older seek leave the pending state to the
    // newer one but still call their own done.
    const int generation = ++m_previewState.seekGeneration;
    // pendingSeekTarget is also the base for the next relative or frame step, so quick steps add
    // up from the target rather than from a lagging position.
    m_previewState.pendingSeekTarget = t;
    m_previewState.pendingSeekReportedPosition.reset();
    // The nudge is added only to what the player is asked for; the pending target and the playhead
    // keep t.
    m_player->seek(t + nudge, SeekMode::exact, [this, generation, done](const PlayerResult& result) {
        if (!result.ok) {
            // The playhead follows the player again.
            if (generation == m_previewState.seekGeneration) {
                const std::optional<Micros> reported =
                    std::exchange(m_previewState.pendingSeekReportedPosition, std::nullopt);
                m_previewState.pendingSeekTarget.reset();
                if (reported) applyConfirmedPlayerPosition(*reported);
            }
            finish(done);
            return;
        }
        // A position reported before the player took the seek was read before
        // it: only what follows the reply can confirm the seek.
        if (generation == m_previewState.seekGeneration) m_previewState.pendingSeekReportedPosition.reset();
        // After the reply, the seek waits seekSettleTime (120 ms) to collect the player's next
        // reports, then applies the last one.
        QTimer::singleShot(seekSettleTime, this, [this, generation, done] {
            if (generation == m_previewState.seekGeneration) {
                const std::optional<Micros> reported =
                    std::exchange(m_previewState.pendingSeekReportedPosition, std::nullopt);
                m_previewState.pendingSeekTarget.reset();
                if (reported) applyConfirmedPlayerPosition(*reported);
            }
            finish(done);
        });
    });
}

void PellorinHome::seekRelativeFromUser(Micros delta, std::function<void()> done)
{
    // Relative steps build on a seek still in flight, so two +5 s steps from 10 s ask for 15 s and
    // then 20 s.
    const Micros base = m_previewState.pendingSeekTarget.value_or(m_previewState.position);
    seekToFromUser(base + delta, false, std::move(done));
}

Micros PellorinHome::frameSeekStep() const
{
    std::optional<double> rate;
    // Without a probe or a video stream, preview::frameSeekStep gets no rate.
    if (loadedMedia().probe)
        if (const std::optional<MediaStreamInfo> video = loadedMedia().probe->videoStream()) rate = video->frameRate();
    return preview::frameSeekStep(rate);
}

void PellorinHome::seekFrame(bool forward, std::function<void()> done)
{
    const Micros step = frameSeekStep();
    const Micros base = m_previewState.pendingSeekTarget.value_or(m_previewState.position);
    // The frameStepNudge value shifts only the player's target; the playhead stays on base ± step.
    startUserSeek(forward ? base + step : base - step, false, preview::frameStepNudge(step), std::move(done));
}

bool PellorinHome::hasVideoKeyframes() const
{
    // Keyframe stepping is offered only when the probe's videoStream reports the codec type
    // "video".
    return loadedMedia().isLoaded() && loadedMedia().probe && loadedMedia().probe->videoStream() &&
           loadedMedia().probe->videoStream()->codecType() == QStringLiteral("video");
}

bool PellorinHome::canSeekKeyframes() const
{
    return hasVideoKeyframes() && !loadedMedia().keyframes.isEmpty();
}

void PellorinHome::seekKeyframe(bool forward, std::function<void()> done)
{
    // Having nothing to step through still completes the caller's done.
    if (!canSeekKeyframes()) return finish(done);
    const std::optional<Micros> target =
        preview::keyframeStepTarget(loadedMedia().keyframes, m_previewState.position, forward);
    // When there is no keyframe in that direction, the playhead stays where it is.
    if (!target) return finish(done);
    seekToFromUser(*target, false, std::move(done));
}

bool PellorinHome::isAtTimelinePosition(Micros position) const
{
    // Closeness is judged with the current frame step.
    return preview::isAtTimelinePosition(m_previewState.position, position, frameSeekStep());
}

void PellorinHome::seekToSelectedClipStartFromUser(std::function<void()> done)
{
    if (!m_clipList.contains(m_selectedClipIndex)) return finish(done);
    const int selected = *m_selectedClipIndex;
    Micros target = m_clips[selected].start();
    // A second press at the clip's start walks back: the neighbour that clipWalkIndex gives going
    // backward in timeline order is selected, and the seek goes to its end.
    if (isAtTimelinePosition(target)) {
        const QList<clips::OrderedClip> ordered = timelineOrderedClips();
        const auto at =
            std::find_if(ordered.begin(), ordered.end(), [&](const auto& entry) { return entry.index == selected; });
        if (at != ordered.end()) {
            const auto& previous = ordered[preview::clipWalkIndex(int(at - ordered.begin()), int(ordered.size()), false)];
            selectClipIndex(previous.index);
            target = previous.clip.end();
        }
    }
    seekToFromUser(target, false, std::move(done));
}

void PellorinHome::seekToSelectedClipEndFromUser(std::function<void()> done)
{
    if (!m_clipList.contains(m_selectedClipIndex)) return finish(done);
    const int selected = *m_selectedClipIndex;
    Micros target = m_clips[selected].end();
    // A second press at the clip's end walks forward: the neighbour that clipWalkIndex gives going
    // forward is selected, and the seek goes to its start.
    if (isAtTimelinePosition(target)) {
        const QList<clips::OrderedClip> ordered = timelineOrderedClips();
        const auto at =
            std::find_if(ordered.begin(), ordered.end(), [&](const auto& entry) { return entry.index == selected; });
        if (at != ordered.end()) {
            const auto& next = ordered[preview::clipWalkIndex(int(at - ordered.begin()), int(ordered.size()), true)];
            selectClipIndex(next.index);
            target = next.clip.start();
        }
    }
    seekToFromUser(target, false, std::move(done));
}

// ---------------------------------------------------------------- Play, pause and the clip preview

void PellorinHome::playOrPauseFromUser(std::function<void()> done)
{
    // Without a player, the press does nothing but still completes.
    if (!m_player) return finish(done);
    cancelClipPreview();
    // Raising the seek generation abandons any seek in flight. Its settle timer then applies
    // nothing, and positions go straight to the playhead again.
    ++m_previewState.seekGeneration;
    m_previewState.pendingSeekTarget.reset();
    m_previewState.pendingSeekReportedPosition.reset();
    // done waits for the player's reply, whatever its result.
    m_player->playOrPause([done](const PlayerResult&) { finish(done); });
}

void PellorinHome::previewSelectedClip(std::function<void()> done)
{
    if (!m_player || !m_clipList.contains(m_selectedClipIndex)) return finish(done);
    // The clip is copied, so changes to the list while the player answers do not alter this
    // preview's bounds.
    const ClipItem clip = m_clips[*m_selectedClipIndex];
    if (!clip.hasValidRange()) {
        showMessage(QStringLiteral("Set a valid start and end time before previewing."));
        return finish(done);
    }
    // Pressing again on the clip already previewing and playing pauses and ends the preview
    // instead of restarting it. The clip is matched by its end and name.
    if (m_previewState.clipPreviewEnd == clip.end() && m_previewState.clipPreviewName == clip.name() &&
        m_previewState.isPlaying) {
        m_player->pause([this, done](const PlayerResult&) {
            cancelClipPreview();
            finish(done);
        });
        return;
    }
    m_previewState.clipPreviewStart = clip.start();
    m_previewState.clipPreviewEnd = clip.end();
    m_previewState.clipPreviewName = clip.name();
    // isStartingClipPreview keeps position and pause reports from reaching the end check or
    // cancelling while the seek and play are under way.
    m_previewState.isStartingClipPreview = true;
    requestRebuild();
    // Both paths end through this, so the flag is cleared and done is called either way.
    const auto started = [this, done] {
        m_previewState.isStartingClipPreview = false;
        requestRebuild();
        finish(done);
    };
    m_player->seek(clip.start(), SeekMode::exact, [this, started](const PlayerResult& result) {
        // A failed seek keeps the bounds but does not start playback.
        if (!result.ok) return started();
        m_player->play([started](const PlayerResult&) { started(); });
    });
}

void PellorinHome::cancelClipPreview()
{
    // With nothing to clear, no rebuild is requested.
    if (!m_previewState.clipPreviewStart && !m_previewState.clipPreviewEnd && !m_previewState.clipPreviewName) return;
    m_previewState.clipPreviewStart.reset();
    m_previewState.clipPreviewEnd.reset();
    m_previewState.clipPreviewName.reset();
    requestRebuild();
}

void PellorinHome::pauseAtClipPreviewEnd()
{
    // Only one pause runs at a time; further end crossings while it runs do nothing.
    if (m_previewState.isPausingClipPreview || !m_player) return;
    m_previewState.isPausingClipPreview = true;
    // The preview ends only once the player has paused. Position reports in between see
    // isPausingClipPreview and do not act again.
    m_player->pause([this](const PlayerResult&) {
        cancelClipPreview();
        m_previewState.isPausingClipPreview = false;
    });
}

void PellorinHome::loopClipPreviewToStart()
{
    // Both bounds are needed, and a loop already under way is not stacked.
    if (m_previewState.isLoopingClipPreview || !m_player || !m_previewState.clipPreviewStart ||
        !m_previewState.clipPreviewEnd)
        return;
    m_previewState.isLoopingClipPreview = true;
    m_player->seek(*m_previewState.clipPreviewStart, SeekMode::exact, [this](const PlayerResult& result) {
        if (!result.ok) {
            m_previewState.isLoopingClipPreview = false;
            return;
        }
        // The flag clears once play replies, whatever the result, so a later end crossing can loop
        // again.
        m_player->play([this](const PlayerResult&) { m_previewState.isLoopingClipPreview = false; });
    });
}

// ---------------------------------------------------------------- Volume

void PellorinHome::togglePreviewMute()
{
    // The target is computed from the volume before this change, and a non-zero volume is
    // remembered as the one to return to.
    const double volume = preview::toggledMuteVolume(m_volume, m_lastAudibleVolume);
    if (m_volume > 0) m_lastAudibleVolume = m_volume;
    m_volume = volume;
    requestRebuild();
    if (m_player) m_player->setVolume(volume);
    // A mute toggle is saved at once, while slider changes are saved only when the drag finishes.
    persistSettings();
}

void PellorinHome::setPreviewVolumeFromSlider(double volume, bool finished)
{
    const double v = std::clamp(volume, 0.0, 100.0);
    if (v != m_volume) {
        m_volume = v;
        // Zero is never remembered as the audible volume, so unmuting always has a level to return
        // to.
        if (v > 0) m_lastAudibleVolume = v;
        requestRebuild();
        if (m_player) m_player->setVolume(v);
    }
    // Saves once per drag, at its end, even if the last move changed nothing.
    if (finished) persistSettings();
}

// ---------------------------------------------------------------- The timeline slider

SliderSeek::Hooks PellorinHome::sliderSeekHooks()
{
    // Starting a drag abandons any seek in flight. showAt moves only the playhead and returns the
    // clamped value, and release ends in an ordinary user seek to the released position.
    return {.started =
                [this] {
                    ++m_previewState.seekGeneration;
                    m_previewState.pendingSeekTarget.reset();
                    m_previewState.pendingSeekReportedPosition.reset();
                },
            .showAt =
                [this](Micros position) {
                    m_previewState.position = clampTimelinePosition(position);
                    refreshPlayhead();
                    return m_previewState.position;
                },
            .player = [this] { return m_player.get(); },
            .released = [this](Micros position) { seekToFromUser(position); }};
}

// ---------------------------------------------------------------- Subtitles

// The preview shows the subtitles an export would burn in, and only then.
// Each update applies the latest choice once; an update overtaken by a later
// one applies nothing more after the player answers.
void PellorinHome::syncPreviewSubtitleTrack()
{
    // Track commands need the open file: sent before, they fail.
    if (!m_player || !loadedMedia().isLoaded() || !m_previewState.mediaOpened) return;
    // Each call raises the generation, so replies to earlier calls are dropped when they arrive.
    const int generation = ++m_previewState.subtitleGeneration;
    const preview::PreviewSubtitleSelection selection =
        preview::previewSubtitleSelection(m_exportSettings.mode(), m_subtitleSource, m_subtitlePathController.text(),
                                          loadedMedia().probe ? loadedMedia().probe->subtitleStreams()
                                                              : QList<MediaStreamInfo>(),
                                          m_player->observed().tracks);
    // The key names what is being shown. An unchanged key sends no command, though the generation
    // has still advanced.
    if (m_previewState.appliedSubtitleKey == selection.key) return;

    using Kind = preview::PreviewSubtitleSelection::Kind;
    // The QPointer lets a reply notice that the screen was destroyed before the player answered.
    QPointer<PellorinHome> self(this);
    const auto applied = [this, self, generation, selection](const PlayerResult& result) {
        if (!self || generation != m_previewState.subtitleGeneration) return;
        if (!result.ok) {
            appendLog(QStringLiteral("Preview subtitle update failed: ") + result.error);
            return;
        }
        // The key is recorded only on success, so the next sync tries a failed update again.
        m_previewState.appliedSubtitleKey = selection.key;
        // Only an internal track needs the paused frame decoded again; an
        // added file shows on the frame at once.
        if (!m_previewState.isPlaying && selection.kind == Kind::track &&
            m_exportSettings.mode() == ProcessingMode::burnSubtitles)
            refreshPausedSubtitlePreview(generation);
    };
    switch (selection.kind) {
        case Kind::off:
            m_player->selectSubtitle(std::nullopt, applied);
            break;
        case Kind::track:
            m_player->selectSubtitle(selection.trackId, applied);
            break;
        // An external file is added as a local-file URL and titled "external" when the selection
        // has no title.
        case Kind::external:
            m_player->addSubtitle(QUrl::fromLocalFile(selection.path).toString(),
                                  selection.title.isEmpty() ? QStringLiteral("external") : selection.title,
                                  QStringLiteral("auto"), applied);
            break;
    }
}

void PellorinHome::refreshPausedSubtitlePreview(int generation)
{
    // Only the current subtitle generation acts, and only while paused with a file loaded.
    if (!m_player || generation != m_previewState.subtitleGeneration || m_previewState.isPlaying ||
        !loadedMedia().isLoaded())
        return;
    const Micros target = clampTimelinePosition(m_previewState.position);
    QPointer<PellorinHome> self(this);
    // An exact seek to where the playhead already is makes the player decode the paused frame
    // again.
    m_player->seek(target, SeekMode::exact, [this, self, generation, target](const PlayerResult& result) {
        if (!self || generation != m_previewState.subtitleGeneration) return;
        if (!result.ok) {
            appendLog(QStringLiteral("Preview subtitle update failed: ") + result.error);
            return;
        }
        // The clamped target becomes the position; a reply overtaken by a newer subtitle change
        // was already dropped above.
        m_previewState.position = target;
        requestRebuild();
    });
}

}  // namespace pellorin
