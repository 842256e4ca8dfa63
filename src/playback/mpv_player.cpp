/*
 * Wraps a libmpv loaded at run time as a preview player that renders in software into QImages on
 * the object's own thread. initialise resolves the functions, sets options, creates a software
 * render context, and registers property observers, a preloaded hook and two callbacks. The
 * callbacks only post drainEvents or renderFrame, and atomic flags coalesce those posts.
 * handleEvent turns property changes into reports and matches replies to stored requests by id. It
 * also tracks playlist entries so that open() completes with the outcome of the file it asked for.
 * Seeks and track changes sent during an open wait in one slot each. Frames are drawn into a pool
 * of aligned buffers, which are made on a worker when none of the right size is free.
 */
#include "playback/mpv_player.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMetaObject>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <mpv/client.h>
#include <mpv/render.h>

#include "models/local_path.h"

namespace pellorin {

// The libmpv functions used, resolved from the library at run time.
struct MpvFunctions {
    decltype(&::mpv_create) create;
    decltype(&::mpv_initialize) initialize;
    decltype(&::mpv_terminate_destroy) terminateDestroy;
    decltype(&::mpv_set_option_string) setOptionString;
    decltype(&::mpv_observe_property) observeProperty;
    decltype(&::mpv_set_wakeup_callback) setWakeupCallback;
    decltype(&::mpv_wait_event) waitEvent;
    decltype(&::mpv_command_node_async) commandNodeAsync;
    decltype(&::mpv_set_property_async) setPropertyAsync;
    decltype(&::mpv_get_property_async) getPropertyAsync;
    decltype(&::mpv_hook_add) hookAdd;
    decltype(&::mpv_hook_continue) hookContinue;
    decltype(&::mpv_error_string) errorString;
    decltype(&::mpv_render_context_create) renderCreate;
    decltype(&::mpv_render_context_free) renderFree;
    decltype(&::mpv_render_context_set_update_callback) renderSetUpdateCallback;
    decltype(&::mpv_render_context_update) renderUpdate;
    decltype(&::mpv_render_context_render) renderRender;
};

namespace {

// These values come back as reply_userdata on each property change, and the switch in handleEvent
// tells the properties apart by them; request ids arrive on other event kinds, so the two sets
// never mix.
enum Observed : quint64 {
    observedTimePos = 1,
    observedDuration,
    observedPause,
    observedVolume,
    observedEofReached,
    observedTrackList,
    observedSubText,
    observedDisplayWidth,
    observedDisplayHeight,
};

// The hook that runs once a file's tracks are known, before its decoders
// and filters are made.
constexpr quint64 preloadedHook = 1;

QString errorText(const MpvFunctions& api, int error)
{
    return QString::fromUtf8(api.errorString(error));
}

// The double is turned into microseconds rounded to the nearest one, so 1.5 s gives 1500000; a
// missing, non-double, infinite or NaN value gives nullopt.
std::optional<std::chrono::microseconds> secondsValue(const mpv_event_property& property)
{
    if (property.format != MPV_FORMAT_DOUBLE || !property.data) return std::nullopt;
    const double seconds = *static_cast<const double*>(property.data);
    if (!std::isfinite(seconds)) return std::nullopt;
    return std::chrono::microseconds(qRound64(seconds * 1e6));
}

// libmpv passes a flag as an int; any other format, or no data, gives the fallback, so a malformed
// pause change keeps the last observed state.
bool flagValue(const mpv_event_property& property, bool fallback)
{
    if (property.format != MPV_FORMAT_FLAG || !property.data) return fallback;
    return *static_cast<const int*>(property.data) != 0;
}

// Searches the map keys in order for an exact match; it gives nullptr when the node is not a map
// or the key is absent, and the node helpers below accept that.
const mpv_node* mapValue(const mpv_node& map, const char* key)
{
    if (map.format != MPV_FORMAT_NODE_MAP || !map.u.list) return nullptr;
    for (int i = 0; i < map.u.list->num; ++i)
        if (std::strcmp(map.u.list->keys[i], key) == 0) return &map.u.list->values[i];
    return nullptr;
}

QString nodeText(const mpv_node* node)
{
    return node && node->format == MPV_FORMAT_STRING ? QString::fromUtf8(node->u.string) : QString();
}

std::optional<qint64> nodeInt(const mpv_node* node)
{
    if (node && node->format == MPV_FORMAT_INT64) return node->u.int64;
    return std::nullopt;
}

bool nodeFlag(const mpv_node* node)
{
    return node && node->format == MPV_FORMAT_FLAG && node->u.flag;
}

// Each array entry becomes one track: absent fields stay empty or false, a missing id becomes 0,
// and ffIndex is set only when ff-index is present.
QList<PlayerTrack> tracksOf(const mpv_event_property& property)
{
    QList<PlayerTrack> tracks;
    if (property.format != MPV_FORMAT_NODE || !property.data) return tracks;
    const mpv_node& list = *static_cast<const mpv_node*>(property.data);
    if (list.format != MPV_FORMAT_NODE_ARRAY || !list.u.list) return tracks;
    for (int i = 0; i < list.u.list->num; ++i) {
        const mpv_node& entry = list.u.list->values[i];
        PlayerTrack track;
        track.id = int(nodeInt(mapValue(entry, "id")).value_or(0));
        track.type = nodeText(mapValue(entry, "type"));
        if (const auto index = nodeInt(mapValue(entry, "ff-index"))) track.ffIndex = int(*index);
        track.title = nodeText(mapValue(entry, "title"));
        track.language = nodeText(mapValue(entry, "lang"));
        track.codec = nodeText(mapValue(entry, "codec"));
        track.external = nodeFlag(mapValue(entry, "external"));
        track.externalFilename = nodeText(mapValue(entry, "external-filename"));
        track.selected = nodeFlag(mapValue(entry, "selected"));
        tracks.append(track);
    }
    return tracks;
}

// The filter that turns a picture with this display rotation upright, as
// FFmpeg's own autorotation does; counter-clockwise degrees.
QString uprightFilter(int degrees)
{
    // This brings any angle into 0..359, negative ones included: -90 gives ((-90 % 360) + 360) %
    // 360 = 270, which selects the clockwise transpose. Angles that are not quarter turns give an
    // empty filter.
    const int turn = ((degrees % 360) + 360) % 360;
    if (turn == 90) return QStringLiteral("lavfi=[transpose=cclock]");
    if (turn == 270) return QStringLiteral("lavfi=[transpose=clock]");
    if (turn == 180) return QStringLiteral("lavfi=[hflip,vflip]");
    return {};
}

// The display rotation (counter-clockwise degrees) of the first video track
// of a "track-list" node; libmpv reports it clockwise.
int firstVideoRotation(const mpv_event_property& property)
{
    if (property.format != MPV_FORMAT_NODE || !property.data) return 0;
    const mpv_node& list = *static_cast<const mpv_node*>(property.data);
    if (list.format != MPV_FORMAT_NODE_ARRAY || !list.u.list) return 0;
    for (int i = 0; i < list.u.list->num; ++i) {
        const mpv_node& entry = list.u.list->values[i];
        if (nodeText(mapValue(entry, "type")) != QLatin1String("video")) continue;
        const qint64 clockwise = nodeInt(mapValue(entry, "demux-rotation")).value_or(0);
        // Converts a clockwise angle to counter-clockwise in 0..359: 90 gives 270, 0 stays 0, and
        // -90 gives ((360 + 90) % 360 + 360) % 360 = 90. Only the first video track counts.
        return int(((360 - clockwise % 360) % 360 + 360) % 360);
    }
    return 0;
}

QString seconds(std::chrono::microseconds value)
{
    // Three decimals, so 1234567 µs becomes "1.235".
    return QString::number(double(value.count()) / 1e6, 'f', 3);
}

// A local path that libmpv takes as a plain file: besides the common rule, a
// path starting with "//" is refused (it may name a network share).
bool isLocalPath(const QString& path)
{
    return LocalPath::from(path) && !path.startsWith(QLatin1String("//"));
}

const QString noMediaOpen = QStringLiteral("No media is open in the preview");
const QString superseded = QStringLiteral("Superseded by a later command");
const QString replaced = QStringLiteral("Replaced by another file before it opened");

// A 64-byte aligned buffer for a QImage that frees it with the image.
QImage alignedImage(int width, int height)
{
    // Rows are padded to a multiple of 64 bytes: width 100 needs 400 bytes, which (400 + 63) / 64
    // * 64 rounds up to 448.
    const qsizetype stride = (qsizetype(width) * 4 + 63) / 64 * 64;
    const size_t bytes = size_t(stride) * size_t(height);
    // nothrow makes a failed allocation give a null image rather than an exception, and
    // makeFrameBuffers leaves such slots unfilled.
    void* data = ::operator new(bytes, std::align_val_t(64), std::nothrow);
    if (!data) return {};
    // Zeroing makes sure no earlier memory contents can be shown, but it touches every page, and
    // that cost is why makeFrameBuffers builds buffers on a worker.
    std::memset(data, 0, bytes);
    // The cleanup function frees the memory with the same 64-byte alignment once the last QImage
    // sharing it is gone.
    return QImage(
        static_cast<uchar*>(data), width, height, stride, QImage::Format_ARGB32_Premultiplied,
        [](void* pointer) { ::operator delete(pointer, std::align_val_t(64)); }, data);
}

}  // namespace

MpvPlayer::MpvPlayer() = default;

std::unique_ptr<MpvPlayer> MpvPlayer::create(const QString& libraryPath, const Options& options, QString* error)
{
    // The error is collected in a local string, so a null error pointer is allowed; on failure the
    // player is destroyed, and its destructor undoes whatever initialise already made.
    std::unique_ptr<MpvPlayer> player(new MpvPlayer());
    QString failure;
    if (!player->initialise(libraryPath, options, &failure)) {
        if (error) *error = failure;
        return nullptr;
    }
    return player;
}

void MpvPlayer::preloadLibrary(const QString& libraryPath)
{
    if (libraryPath.isEmpty()) return;
    // The library stays mapped when this handle goes.
    QLibrary library(libraryPath);
    // The load result is ignored, because a later initialise reports any failure itself.
    static_cast<void>(library.load());
}

bool MpvPlayer::initialise(const QString& libraryPath, const Options& options, QString* error)
{
    if (libraryPath.isEmpty()) {
        *error = QStringLiteral("The playback library was not found");
        return false;
    }
    m_library.setFileName(libraryPath);
    if (!m_library.load()) {
        *error = QStringLiteral("The playback library could not be loaded: ") + m_library.errorString();
        return false;
    }
    m_api = std::make_unique<MpvFunctions>();
    // All functions are still resolved, but only the first missing one is named in the error.
    bool missing = false;
    auto resolve = [&](auto& function, const char* name) {
        // Each untyped symbol is cast to the exact pointer type of the field it fills, taken from
        // the reference's type.
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(m_library.resolve(name));
        if (!function && !missing) {
            missing = true;
            *error = QStringLiteral("The playback library lacks the function ") + QString::fromLatin1(name);
        }
    };
    resolve(m_api->create, "mpv_create");
    resolve(m_api->initialize, "mpv_initialize");
    resolve(m_api->terminateDestroy, "mpv_terminate_destroy");
    resolve(m_api->setOptionString, "mpv_set_option_string");
    resolve(m_api->observeProperty, "mpv_observe_property");
    resolve(m_api->setWakeupCallback, "mpv_set_wakeup_callback");
    resolve(m_api->waitEvent, "mpv_wait_event");
    resolve(m_api->commandNodeAsync, "mpv_command_node_async");
    resolve(m_api->setPropertyAsync, "mpv_set_property_async");
    resolve(m_api->getPropertyAsync, "mpv_get_property_async");
    resolve(m_api->hookAdd, "mpv_hook_add");
    resolve(m_api->hookContinue, "mpv_hook_continue");
    resolve(m_api->errorString, "mpv_error_string");
    resolve(m_api->renderCreate, "mpv_render_context_create");
    resolve(m_api->renderFree, "mpv_render_context_free");
    resolve(m_api->renderSetUpdateCallback, "mpv_render_context_set_update_callback");
    resolve(m_api->renderUpdate, "mpv_render_context_update");
    resolve(m_api->renderRender, "mpv_render_context_render");
    if (missing) return false;

    // libmpv refuses to start under a locale that writes decimal commas. It is
    // set only when it is not the C one already (the application sets it at
    // start), as the player may be made on a worker.
    const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
    if (!numeric || std::strcmp(numeric, "C") != 0) std::setlocale(LC_NUMERIC, "C");
    m_handle = m_api->create();
    if (!m_handle) {
        *error = QStringLiteral("mpv_create failed");
        return false;
    }
    // These options lock the player down: no config files, scripts, ytdl, key bindings, controller
    // or OSD. Subtitles are hidden, and their text arrives through sub-text instead. The player
    // starts idle and paused, keeps a file open at its end, and seeks precisely.
    const std::vector<std::pair<const char*, const char*>> settings = {
        {"vo", "libmpv"},
        {"config", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"osc", "no"},
        {"osd-level", "0"},
        {"sub-visibility", "no"},
        {"idle", "yes"},
        {"pause", "yes"},
        {"keep-open", "yes"},
        {"hr-seek", "yes"},
        // The software renderer aborts on quarter-turned video; the picture
        // is turned with a filter instead (setVideoRotation).
        {"video-rotate", "no"},
        {"terminal", "no"},
    };
    for (const auto& [name, value] : settings) {
        const int status = m_api->setOptionString(m_handle, name, value);
        if (status < 0) {
            *error = QStringLiteral("The playback option %1 could not be set: %2")
                         .arg(QString::fromLatin1(name), errorText(*m_api, status));
            return false;
        }
    }
    // Null audio, when asked for, keeps the player from opening a sound device.
    if (options.nullAudio) m_api->setOptionString(m_handle, "ao", "null");

    const int initialised = m_api->initialize(m_handle);
    if (initialised < 0) {
        *error = QStringLiteral("mpv_initialize failed: ") + errorText(*m_api, initialised);
        return false;
    }

    // The software render API draws frames into memory that renderFrame supplies.
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    const int rendered = m_api->renderCreate(&m_render, m_handle, params);
    if (rendered < 0) {
        // Reset so that the destructor does not free a context that was never made.
        m_render = nullptr;
        *error = QStringLiteral("The render context could not be created: ") + errorText(*m_api, rendered);
        return false;
    }

    // Each observation id passed here is the key of the property switch in handleEvent.
    m_api->observeProperty(m_handle, observedTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    m_api->observeProperty(m_handle, observedDuration, "duration", MPV_FORMAT_DOUBLE);
    m_api->observeProperty(m_handle, observedPause, "pause", MPV_FORMAT_FLAG);
    m_api->observeProperty(m_handle, observedVolume, "volume", MPV_FORMAT_DOUBLE);
    m_api->observeProperty(m_handle, observedEofReached, "eof-reached", MPV_FORMAT_FLAG);
    m_api->observeProperty(m_handle, observedTrackList, "track-list", MPV_FORMAT_NODE);
    m_api->observeProperty(m_handle, observedSubText, "sub-text", MPV_FORMAT_STRING);
    m_api->observeProperty(m_handle, observedDisplayWidth, "dwidth", MPV_FORMAT_INT64);
    m_api->observeProperty(m_handle, observedDisplayHeight, "dheight", MPV_FORMAT_INT64);

    // Each file's turn is set before its first frame is decoded.
    m_api->hookAdd(m_handle, preloadedHook, "on_preloaded", 0);

    // The callbacks are installed last, once everything they lead to exists.
    m_api->renderSetUpdateCallback(m_render, &MpvPlayer::renderUpdate, this);
    m_api->setWakeupCallback(m_handle, &MpvPlayer::wakeup, this);
    return true;
}

MpvPlayer::~MpvPlayer()
{
    // Both callbacks are cleared under libmpv's locks, so none runs once
    // these return; events already posted die with this object.
    if (m_render) {
        m_api->renderSetUpdateCallback(m_render, nullptr, nullptr);
        m_api->renderFree(m_render);  // before the handle goes
        m_render = nullptr;
    }
    if (m_handle) {
        m_api->setWakeupCallback(m_handle, nullptr, nullptr);
        m_api->terminateDestroy(m_handle);
        m_handle = nullptr;
    }
    // Pending completions are dropped, not run.
}

// ---------------------------------------------------------------- Callbacks (any thread)

void MpvPlayer::wakeup(void* self)
{
    auto* player = static_cast<MpvPlayer*>(self);
    // exchange returns the previous value, so only the first wakeup before drainEvents runs posts
    // a call; later ones are served by that same drain.
    if (player->m_drainPosted.exchange(true)) return;
    QMetaObject::invokeMethod(player, &MpvPlayer::drainEvents, Qt::QueuedConnection);
}

void MpvPlayer::renderUpdate(void* self)
{
    auto* player = static_cast<MpvPlayer*>(self);
    // Render updates are coalesced the same way; renderFrame clears m_renderPosted before it
    // draws.
    if (player->m_renderPosted.exchange(true)) return;
    QMetaObject::invokeMethod(player, &MpvPlayer::renderFrame, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- Events

void MpvPlayer::drainEvents()
{
    // The flag is cleared before reading, so a wakeup that arrives during the loop posts another
    // drain instead of being lost.
    m_drainPosted = false;
    // A pause that comes with the end of the file is reported after the
    // end, so a listener sees eof-reached first.
    std::optional<bool> pausedReport;
    // A zero timeout makes waitEvent return MPV_EVENT_NONE once the queue is empty; the guard caps
    // one drain at 10000 events, and m_handle is checked on each pass.
    for (int guard = 0; guard < 10000 && m_handle; ++guard) {
        const mpv_event* event = m_api->waitEvent(m_handle, 0);
        if (!event || event->event_id == MPV_EVENT_NONE) break;
        handleEvent(*event, &pausedReport);
    }
    // Only the last pause value of the batch is reported.
    if (pausedReport) reportPaused(*pausedReport);
}

void MpvPlayer::handleEvent(const mpv_event& event, std::optional<bool>* pausedReport)
{
    switch (event.event_id) {
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto& property = *static_cast<const mpv_event_property*>(event.data);
            switch (event.reply_userdata) {
                case observedTimePos:
                    reportPosition(secondsValue(property));
                    break;
                case observedDuration:
                    reportDuration(secondsValue(property));
                    break;
                case observedPause:
                    *pausedReport = flagValue(property, observed().paused);
                    break;
                case observedVolume:
                    if (property.format == MPV_FORMAT_DOUBLE) reportVolume(*static_cast<const double*>(property.data));
                    break;
                case observedEofReached:
                    reportEofReached(flagValue(property, false));
                    break;
                case observedTrackList:
                    reportTracks(tracksOf(property));
                    break;
                case observedSubText:
                    reportSubText(property.format == MPV_FORMAT_STRING && property.data
                                      ? QString::fromUtf8(*static_cast<char* const*>(property.data))
                                      : QString());
                    break;
                case observedDisplayWidth:
                case observedDisplayHeight: {
                    const qint64 value =
                        property.format == MPV_FORMAT_INT64 ? *static_cast<const int64_t*>(property.data) : 0;
                    (event.reply_userdata == observedDisplayWidth ? m_displayWidth : m_displayHeight) = value;
                    // renderFrame draws nothing without a display size, so a frame that waited for
                    // the size is drawn as soon as either dimension changes.
                    if (m_frameWaiting) renderFrame();
                    break;
                }
                default:
                    break;
            }
            break;
        }
        case MPV_EVENT_COMMAND_REPLY:
        case MPV_EVENT_SET_PROPERTY_REPLY: {
            // A reply whose id is not pending is dropped. The entry is removed before its
            // completion runs, so a completion that sends new requests sees the map without it.
            const auto found = m_requests.find(event.reply_userdata);
            if (found == m_requests.end()) break;
            const Request request = found.value();
            m_requests.erase(found);
            const PlayerResult result =
                event.error < 0 ? PlayerResult::failure(errorText(*m_api, event.error)) : PlayerResult::success();
            // A loadfile reply only means the file was queued; the open completes when that
            // playlist entry loads or ends.
            if (request.kind == Request::Kind::loadfile) {
                if (!m_opening || m_opening->request != event.reply_userdata) break;  // an older open
                if (!result.ok) {
                    completeOpen(result);
                    break;
                }
                const auto& command = *static_cast<const mpv_event_command*>(event.data);
                const std::optional<qint64> entry = nodeInt(mapValue(command.result, "playlist_entry_id"));
                if (!entry) {
                    completeOpen(PlayerResult::failure(QStringLiteral("The player named no playlist entry")));
                    break;
                }
                // Entries may start, load or end before this reply names them. An outcome recorded
                // for this entry completes the open now: nullopt means it loaded, a result means
                // it ended.
                m_opening->entry = *entry;
                const auto outcome = m_entryOutcomes.find(*entry);
                if (outcome != m_entryOutcomes.end()) {
                    if (outcome.value()) completeOpen(*outcome.value());
                    else completeOpen(PlayerResult::success());
                }
                // Outcomes of other entries are no longer needed once the opened entry is known.
                m_entryOutcomes.clear();
            } else if (request.done) {
                request.done(result);
            }
            break;
        }
        case MPV_EVENT_HOOK: {
            const auto& hook = *static_cast<const mpv_event_hook*>(event.data);
            // Every hook has to be continued before libmpv goes on; hooks other than the preloaded
            // one are continued at once.
            if (event.reply_userdata == preloadedHook) turnBeforeDecoding(hook.id);
            else m_api->hookContinue(m_handle, hook.id);
            break;
        }
        case MPV_EVENT_GET_PROPERTY_REPLY: {
            // Only track-list reads made by turnBeforeDecoding are stored; any other reply is
            // ignored.
            const auto found = m_hookTrackReads.find(event.reply_userdata);
            if (found == m_hookTrackReads.end()) break;
            const quint64 hookId = found.value();
            m_hookTrackReads.erase(found);
            int degrees = 0;
            if (event.error >= 0 && event.data)
                degrees = firstVideoRotation(*static_cast<const mpv_event_property*>(event.data));
            // The probe's rotation, when it came first, is the one the export sees.
            applyUprightFilter(m_probedRotation.value_or(degrees), [this, hookId](const PlayerResult&) {
                // The hook continues once the vf set has replied, whatever its result, so decoding
                // starts with the filter in place.
                if (m_handle) m_api->hookContinue(m_handle, hookId);
            });
            break;
        }
        case MPV_EVENT_START_FILE:
            // Only records the current entry; a start carries no outcome for the open.
            noteEntryStarted(static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id);
            break;
        case MPV_EVENT_FILE_LOADED:
            if (m_currentEntry) {
                // Frames are shown again from the opened file's own on; one of
                // the file shown before is never taken for it.
                const bool opening = m_opening && m_opening->entry;
                // Suppose B is opened while A is shown. A late file-loaded for A still has
                // m_currentEntry equal to m_entryBeforeOpen, so frames stay blocked, while B's
                // file-loaded unblocks them. Until the reply names B's entry, any entry other than
                // A counts.
                if (m_currentEntry != m_entryBeforeOpen && (!opening || *m_opening->entry == *m_currentEntry)) {
                    m_framesAllowed = true;
                    if (m_frameWaiting) renderFrame();
                }
                noteEntryLoaded(*m_currentEntry);
            }
            break;
        case MPV_EVENT_END_FILE: {
            const auto& end = *static_cast<const mpv_event_end_file*>(event.data);
            PlayerResult failure;
            // Every reason becomes a failure; it matters only when this is the entry being opened,
            // and there it becomes the outcome of the open.
            switch (end.reason) {
                case MPV_END_FILE_REASON_ERROR:
                    failure = PlayerResult::failure(errorText(*m_api, end.error));
                    break;
                case MPV_END_FILE_REASON_REDIRECT:
                    failure = PlayerResult::failure(QStringLiteral("Not a media file (a folder or a playlist)"));
                    break;
                case MPV_END_FILE_REASON_STOP:
                    failure = PlayerResult::failure(replaced);
                    break;
                default:
                    failure = PlayerResult::failure(QStringLiteral("The file ended before it opened"));
                    break;
            }
            noteEntryEnded(end.playlist_entry_id, failure);
            if (end.reason == MPV_END_FILE_REASON_REDIRECT) {
                // Nothing inside a folder or playlist is played in its place.
                sendCommand({QStringLiteral("stop")}, {});
            }
            break;
        }
        default:
            break;
    }
}

void MpvPlayer::noteEntryStarted(qint64 entry)
{
    m_currentEntry = entry;
}

void MpvPlayer::noteEntryLoaded(qint64 entry)
{
    // Without a pending open, a load needs no bookkeeping. If the reply has not yet named the
    // entry, the success is recorded as nullopt for it.
    if (!m_opening) return;
    if (!m_opening->entry) {
        m_entryOutcomes.insert(entry, std::nullopt);
        return;
    }
    if (*m_opening->entry == entry) completeOpen(PlayerResult::success());
}

void MpvPlayer::noteEntryEnded(qint64 entry, const PlayerResult& failure)
{
    // The file counts as closed only when the current entry ends; the end of any other entry
    // leaves it alone.
    if (m_currentEntry == entry) {
        m_fileOpen = false;
        m_currentEntry.reset();
    }
    if (!m_opening) return;
    if (!m_opening->entry) {
        // Kept until the loadfile reply names the entry, which then looks it up in
        // m_entryOutcomes.
        m_entryOutcomes.insert(entry, failure);
        return;
    }
    if (*m_opening->entry == entry) completeOpen(failure);
}

void MpvPlayer::completeOpen(const PlayerResult& result)
{
    if (!m_opening) return;
    // The completion is moved out and the state reset before anything runs, so a completion that
    // calls open() again starts from a clean state.
    const Completion done = std::move(m_opening->done);
    m_opening.reset();
    m_entryOutcomes.clear();
    m_fileOpen = result.ok;
    // What waited for the open follows it, or fails with it.
    for (std::optional<Deferred>* slot : {&m_deferredSeek, &m_deferredTrack}) {
        if (!*slot) continue;
        Deferred deferred = std::move(**slot);
        slot->reset();
        // On success each waiting request is sent now with its own completion; on failure it fails
        // with the result of the open.
        if (result.ok) deferred.send(std::move(deferred.done));
        else if (deferred.done) deferred.done(result);
    }
    if (done) done(result);
}

// ---------------------------------------------------------------- Requests

quint64 MpvPlayer::sendCommand(const QStringList& args, Completion done, Request::Kind kind)
{
    // The UTF-8 copies live in texts until the call returns, and the nodes only point into them.
    std::vector<QByteArray> texts;
    texts.reserve(size_t(args.size()));
    for (const QString& arg : args) texts.push_back(arg.toUtf8());
    std::vector<mpv_node> values(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        values[i].format = MPV_FORMAT_STRING;
        values[i].u.string = texts[i].data();
    }
    mpv_node_list list{int(values.size()), values.data(), nullptr};
    mpv_node command;
    command.format = MPV_FORMAT_NODE_ARRAY;
    command.u.list = &list;
    // Ids come from one counter shared with property sets and reads, so each reply maps back to
    // one request.
    const quint64 id = m_nextRequest++;
    const int status = m_api->commandNodeAsync(m_handle, id, &command);
    if (status < 0) {
        // A refused request still hands the failure to completeLater and returns 0; no reply is
        // ever stored under 0.
        completeLater(std::move(done), PlayerResult::failure(errorText(*m_api, status)));
        return 0;
    }
    m_requests.insert(id, Request{kind, std::move(done)});
    return id;
}

void MpvPlayer::setPropertyAsync(const char* name, const QString& value, Completion done)
{
    // text keeps the bytes alive during the call; for the STRING format libmpv is given a pointer
    // to the char*.
    QByteArray text = value.toUtf8();
    char* data = text.data();
    const quint64 id = m_nextRequest++;
    const int status = m_api->setPropertyAsync(m_handle, id, name, MPV_FORMAT_STRING, &data);
    if (status < 0) {
        completeLater(std::move(done), PlayerResult::failure(errorText(*m_api, status)));
        return;
    }
    // Property sets are stored with the command kind, so their replies just run the completion.
    m_requests.insert(id, Request{Request::Kind::command, std::move(done)});
}

void MpvPlayer::whenOpen(std::optional<Deferred>* slot, std::function<void(Completion)> send, Completion done)
{
    // There are three cases. If a file is open and none is opening, the request is sent now. If
    // nothing is open or opening, it fails with noMediaOpen. If an open is pending, it waits in
    // the slot and fails any earlier occupant as superseded, so only the latest request follows
    // the open.
    if (m_fileOpen && !m_opening) {
        send(std::move(done));
        return;
    }
    if (!m_opening) {
        completeLater(std::move(done), PlayerResult::failure(noMediaOpen));
        return;
    }
    if (*slot && (*slot)->done) completeLater(std::move((*slot)->done), PlayerResult::failure(superseded));
    *slot = Deferred{std::move(send), std::move(done)};
}

// ---------------------------------------------------------------- Commands

void MpvPlayer::setVolume(double value)
{
    // Clamped to 0..100, so 150 is sent as 100.
    setPropertyAsync("volume", QString::number(qBound(0.0, value, 100.0)));
}

void MpvPlayer::open(const QString& path, Completion done)
{
    // Only absolute local paths: anything else could name a protocol.
    if (!isLocalPath(path)) {
        completeLater(std::move(done), PlayerResult::failure(QStringLiteral("Not an absolute local path: ") + path));
        return;
    }
    // An unfinished earlier open fails as replaced, and so does every request that waits on it.
    if (m_opening) {
        Completion earlier = std::move(m_opening->done);
        m_opening.reset();
        completeLater(std::move(earlier), PlayerResult::failure(replaced));
    }
    for (std::optional<Deferred>* slot : {&m_deferredSeek, &m_deferredTrack}) {
        if (*slot && (*slot)->done) completeLater(std::move((*slot)->done), PlayerResult::failure(replaced));
        slot->reset();
    }
    m_entryOutcomes.clear();
    m_fileOpen = false;
    // Nothing of the file shown before stays on the surface, and no frame
    // is shown until the new file has loaded with its turn.
    m_probedRotation.reset();
    // Frames stay blocked until an entry other than this one loads; see the check on file-loaded.
    m_entryBeforeOpen = m_currentEntry;
    m_framesAllowed = false;
    if (!m_frame.isNull()) {
        m_frame = QImage();
        emit frameReady();
    }
    // The next file's frames may have another size: the buffers go back.
    m_frameBuffers = {};
    reportEofReached(false);
    // Every file opens paused, whatever state the previous one was in.
    setPropertyAsync("pause", QStringLiteral("yes"));
    // Set before sending; m_opening is checked again afterwards in case the failure path of the
    // send has already completed it.
    m_opening = Opening{.request = 0, .entry = std::nullopt, .done = std::move(done)};
    const quint64 request = sendCommand(
        {QStringLiteral("loadfile"), QDir::cleanPath(path), QStringLiteral("replace")},
        [this](const PlayerResult& result) { completeOpen(result); }, Request::Kind::loadfile);
    if (m_opening) m_opening->request = request;
}

void MpvPlayer::play(Completion done)
{
    setPropertyAsync("pause", QStringLiteral("no"), std::move(done));
}
void MpvPlayer::pause(Completion done)
{
    setPropertyAsync("pause", QStringLiteral("yes"), std::move(done));
}
void MpvPlayer::playOrPause(Completion done)
{
    // cycle flips the pause state inside libmpv, so the result depends on its current state rather
    // than on the observed one.
    sendCommand({QStringLiteral("cycle"), QStringLiteral("pause")}, std::move(done));
}

void MpvPlayer::seek(std::chrono::microseconds target, SeekMode mode, Completion done)
{
    // exact decodes up to the target frame; keyframes stops at a keyframe near it.
    const QString flags =
        mode == SeekMode::exact ? QStringLiteral("absolute+exact") : QStringLiteral("absolute+keyframes");
    // Negative targets become 0, and the time is captured as text now, so a deferred seek goes to
    // the time that was asked for at call time.
    const QString time = seconds(std::max(target, std::chrono::microseconds(0)));
    whenOpen(
        &m_deferredSeek,
        [this, time, flags](Completion completion) {
            sendCommand({QStringLiteral("seek"), time, flags}, std::move(completion));
        },
        std::move(done));
}

void MpvPlayer::setMuted(bool muted)
{
    setPropertyAsync("mute", muted ? QStringLiteral("yes") : QStringLiteral("no"));
}

void MpvPlayer::addSubtitle(const QString& path, const QString& title, const QString& language, Completion done)
{
    // A local file, named by its path or its file URI; nothing else.
    const QUrl url(path);
    // A file URI is turned into its path; any other text is taken as a path and must pass
    // isLocalPath.
    const QString local = url.isLocalFile() ? url.toLocalFile() : path;
    if (!isLocalPath(local)) {
        completeLater(std::move(done), PlayerResult::failure(QStringLiteral("Not an absolute local path: ") + path));
        return;
    }
    whenOpen(
        &m_deferredTrack,
        [this, path = QDir::cleanPath(local), title, language](Completion completion) {
            // select makes the added track the current one; title and language are passed as
            // given.
            sendCommand({QStringLiteral("sub-add"), path, QStringLiteral("select"), title, language},
                        std::move(completion));
        },
        std::move(done));
}

void MpvPlayer::selectSubtitle(std::optional<int> trackId, Completion done)
{
    // nullopt sends "no", which turns subtitles off.
    const QString value = trackId ? QString::number(*trackId) : QStringLiteral("no");
    whenOpen(
        &m_deferredTrack,
        [this, value](Completion completion) { setPropertyAsync("sid", value, std::move(completion)); }, std::move(done));
}

void MpvPlayer::setHrSeekDemuxerOffset(std::chrono::microseconds offset)
{
    // Negative offsets are sent as 0.
    setPropertyAsync("hr-seek-demuxer-offset", seconds(std::max(offset, std::chrono::microseconds(0))));
}

void MpvPlayer::setVideoRotation(int degrees)
{
    // Counter-clockwise degrees, as the probe reports the display matrix.
    m_probedRotation = degrees;
    applyUprightFilter(
        degrees,
        [this](const PlayerResult& result) {
            // A paused frame decoded before the change is decoded again, turned.
            if (result.ok && m_fileOpen && !m_opening && observed().paused)
                sendCommand({QStringLiteral("seek"), QStringLiteral("0"), QStringLiteral("relative+exact")}, {});
        },
        true);
}

void MpvPlayer::applyUprightFilter(int degrees, Completion done, bool onlyOnChange)
{
    const QString filter = uprightFilter(degrees);
    // Filters are compared as text. The same turn is not set again: a plain call completes at once
    // with success, while an onlyOnChange call runs nothing, not even its completion.
    if (filter == m_appliedFilter) {
        if (!onlyOnChange) completeLater(std::move(done), PlayerResult::success());
        return;
    }
    m_appliedFilter = filter;
    setPropertyAsync("vf", filter, std::move(done));
}

void MpvPlayer::turnBeforeDecoding(quint64 hookId)
{
    const quint64 id = m_nextRequest++;
    // The track list is read asynchronously, and its reply in handleEvent continues the hook. If
    // the read cannot be sent, the probed rotation, or 0, is applied here instead.
    if (m_api->getPropertyAsync(m_handle, id, "track-list", MPV_FORMAT_NODE) < 0) {
        applyUprightFilter(m_probedRotation.value_or(0), [this, hookId](const PlayerResult&) {
            if (m_handle) m_api->hookContinue(m_handle, hookId);
        });
        return;
    }
    m_hookTrackReads.insert(id, hookId);
}

// ---------------------------------------------------------------- Rendering

void MpvPlayer::renderFrame()
{
    // Cleared first, so an update that arrives during rendering posts another call.
    m_renderPosted = false;
    if (!m_render) return;
    // The update is taken on every call; a new-frame flag stays pending in m_frameWaiting until a
    // frame is actually shown.
    const uint64_t flags = m_api->renderUpdate(m_render);
    if (flags & MPV_RENDER_UPDATE_FRAME) m_frameWaiting = true;
    if (!m_frameWaiting) return;
    // Without a known display size, or with a side above 16384, the frame keeps waiting for a size
    // change.
    if (m_displayWidth <= 0 || m_displayHeight <= 0 || m_displayWidth > 16384 || m_displayHeight > 16384) return;
    const int width = int(m_displayWidth);
    const int height = int(m_displayHeight);
    QImage* target = freeFrameBuffer(width, height);
    // With no free buffer of this size, the frame waits; makeFrameBuffers calls back here once new
    // buffers exist.
    if (!target) return;
    int size[2] = {width, height};
    size_t stride = size_t(target->bytesPerLine());
    // 0 keeps libmpv from waiting for the frame's display time, so this call does not sleep.
    int block = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, size},
        {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgra")},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, target->bits()},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    QElapsedTimer timer;
    timer.start();
    if (m_api->renderRender(m_render, params) < 0) return;
    m_lastRenderNanoseconds = timer.nsecsElapsed();
    // A frame rendered before the opened file has loaded is taken from the
    // player, so its pipeline moves on as for any frame, but never shown;
    // the loaded file's frame is rendered again once it may be.
    if (!m_framesAllowed) return;
    m_frameWaiting = false;
    ++m_renderedFrames;
    // m_frame shares the buffer with the pool, and replaceableFrameBuffers skips it while it is
    // shown, so it is never drawn over.
    m_frame = *target;
    emit frameReady();
}

QList<QImage*> MpvPlayer::replaceableFrameBuffers(const QSize& size, QImage** reusable)
{
    QList<QImage*> replaceable;
    for (QImage& buffer : m_frameBuffers) {
        // The shown frame is held by m_frame as well as here.
        const bool shown = !buffer.isNull() && buffer.constBits() == m_frame.constBits();
        if (shown) continue;
        // A buffer of the right size that no one else holds can be drawn into, and the first such
        // buffer is handed out.
        if (buffer.size() == size && buffer.isDetached()) {
            if (reusable && !*reusable) *reusable = &buffer;
            continue;
        }
        // An empty slot, one of another size, or one still held elsewhere:
        // its holder keeps its copy, the slot takes a new buffer. Empty
        // slots are filled first.
        if (buffer.isNull()) replaceable.prepend(&buffer);
        else replaceable.append(&buffer);
    }
    return replaceable;
}

QImage* MpvPlayer::freeFrameBuffer(int width, int height)
{
    const QSize size(width, height);
    QImage* reusable = nullptr;
    const QList<QImage*> replaceable = replaceableFrameBuffers(size, &reusable);
    // A free buffer is reused. Otherwise every replaceable slot is refilled on a worker, and
    // nullptr is returned for now.
    if (reusable) return reusable;
    if (!replaceable.isEmpty()) makeFrameBuffers(size, int(replaceable.size()));
    return nullptr;
}

void MpvPlayer::makeFrameBuffers(const QSize& size, int count)
{
    // One batch per size is made at a time; a repeated request for the size already being made
    // returns at once.
    if (m_frameBuffersBeingMade == size) return;
    m_frameBuffersBeingMade = size;
    // Clearing a new buffer touches every page of it: milliseconds for a
    // large picture, spent on a worker while the frame waits.
    auto* watcher = new QFutureWatcher<QList<QImage>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, size] {
        // This runs inside the watcher's own signal, so it is deleted later rather than now.
        const QList<QImage> made = watcher->result();
        watcher->deleteLater();
        if (m_frameBuffersBeingMade == size) m_frameBuffersBeingMade = QSize();
        // Buffers for a size the video no longer has are dropped.
        if (size != QSize(int(m_displayWidth), int(m_displayHeight))) return;
        const QList<QImage*> targets = replaceableFrameBuffers(size, nullptr);
        // Slots are counted again, because the pool may have changed meanwhile. Only slots that
        // are still replaceable are filled, in order; surplus buffers are dropped, and a null
        // buffer leaves its slot as it was.
        for (qsizetype i = 0; i < std::min(targets.size(), made.size()); ++i)
            if (!made[i].isNull()) *targets[i] = made[i];
        if (m_frameWaiting) renderFrame();
    });
    watcher->setFuture(QtConcurrent::run([size, count] {
        // Runs on the thread pool and touches only captured values, never the player.
        QList<QImage> buffers;
        for (int i = 0; i < count; ++i) buffers.append(alignedImage(size.width(), size.height()));
        return buffers;
    }));
}

int MpvPlayer::frameBuffersHeld() const
{
    // Counts the slots that hold a buffer; empty slots are not counted.
    return int(std::count_if(m_frameBuffers.begin(), m_frameBuffers.end(),
                             [](const QImage& buffer) { return !buffer.isNull(); }));
}

}  // namespace pellorin
