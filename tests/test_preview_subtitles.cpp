/*
 * Tests how the preview picks subtitles and what it sends to the player. Table rows check the pure
 * functions preview::internalPreviewSubtitleTrack and preview::previewSubtitleSelection. The other
 * tests drive a PellorinHome with a fake player through PellorinHomeProbe and compare the recorded
 * "sid", "sub-add" and "seek" commands and the key the home records as applied. PreviewHome must
 * be set up with openInSubtitleMode first, which clears the calls made during setup. The track and
 * stream helpers build lists as a player reports them, with or without demuxer indexes, plus the
 * ffprobe result of a generated MKV.
 */
#include <QtTest>

#include <QTemporaryDir>

#include "app/home/pellorin_home.h"
#include "app/preview/preview_logic.h"
#include "support/fake_player.h"
#include "support/home_probe.h"
#include "support/media_fixtures.h"
#include "support/memory_settings_store.h"
#include "support/real_preview_home.h"

using namespace std::chrono_literals;
using Micros = std::chrono::microseconds;

using namespace pellorin;

namespace {

// Owns the home under test. programDir and store are declared before home, so they exist when home
// is built and are destroyed after it.
struct PreviewHome {
    QTemporaryDir programDir;
    std::shared_ptr<fixtures::MemorySettingsStore> store = std::make_shared<fixtures::MemorySettingsStore>();
    // Not owned: it points into the unique_ptr the factory hands to the home. It is reset each
    // time the factory runs, so it names the most recently made player.
    FakePreviewPlayer* player = nullptr;
    std::unique_ptr<PellorinHome> home;

    PreviewHome()
    {
        // The factory lambda captures this and writes player on the PreviewHome it was built in.
        home = std::make_unique<PellorinHome>(
            fixtures::previewEnvironment(programDir.path(), store, [this]() -> std::unique_ptr<PreviewPlayer> {
                auto fake = std::make_unique<FakePreviewPlayer>();
                player = fake.get();
                return fake;
            }));
        home->resize(1280, 800);
        home->show();
        // The player the first media load makes.
        PellorinHomeProbe{*home}.makePlayer();
    }
    PellorinHomeProbe probe() { return PellorinHomeProbe{*home}; }
    // Subtitle mode on an opened file of 10 s.
    void openInSubtitleMode()
    {
        PellorinHomeProbe p = probe();
        p.seedInput(QStringLiteral("/media/movie.mkv"), 10s);
        p.setMode(ProcessingMode::burnSubtitles);
        p.setOpened(true);
        // Drops the commands sent while seeding, so each test compares only the calls its own
        // steps cause.
        player->calls.clear();
    }
};

// Only id, type and ffIndex are set; the other fields keep PlayerTrack's defaults.
PlayerTrack track(int id, const QString& type, std::optional<int> ffIndex)
{
    PlayerTrack t;
    t.id = id;
    t.type = type;
    t.ffIndex = ffIndex;
    return t;
}

// A two-stream MKV as libmpv lists it: ids count per type, ff-index is the
// probe's stream index.
QList<PlayerTrack> twoSubtitleStreamTracks()
{
    // Subtitle track ids are 1 and 2 while their ff-indexes are 2 and 3, so stream 3 maps to sid
    // 2, not sid 3.
    return {track(1, "video", 0), track(1, "audio", 1), track(1, "sub", 2), track(2, "sub", 3)};
}

// The probed subtitle streams of that file: 2 and 3.
QList<MediaStreamInfo> twoSubtitleStreams()
{
    QList<MediaStreamInfo> streams;
    // These streams carry only an index and a codec type, so no language or title can be compared
    // against them.
    for (int index : {2, 3}) streams.append(MediaStreamInfo({.index = index, .codecType = QStringLiteral("subtitle")}));
    return streams;
}

// A subtitle track as a player lists it without the demuxer's index.
PlayerTrack unindexedSub(int id, const QString& language, const QString& title, const QString& codec,
                         bool external = false)
{
    // With ffIndex empty, a track can only be matched through its position or its other fields.
    PlayerTrack t = track(id, "sub", std::nullopt);
    t.language = language;
    t.title = title;
    t.codec = codec;
    t.external = external;
    return t;
}

// An MKV with video 0 and two SubRip streams: 1 (English, "Commentary")
// and 2 (no language, "Dialogue"), as ffprobe reads it.
std::optional<MediaInfo> probedTwoSubtitleStreamFile()
{
    // Being static, the MKV is built and probed once per run, and every later call returns the
    // cached result. That includes a nullopt if any step failed.
    static std::optional<MediaInfo> probed = []() -> std::optional<MediaInfo> {
        QTemporaryDir dir;
        const QString srt = dir.filePath("cue.srt");
        QFile file(srt);
        if (!file.open(QIODevice::WriteOnly)) return std::nullopt;
        file.write("1\n00:00:00,000 --> 00:00:01,000\nCue\n");
        file.close();
        // Muxes one second of test video (input 0) with the same SRT twice (inputs 1 and 2), which
        // gives stream indexes 0, 1 and 2. The metadata gives the first subtitle stream language
        // eng and title Commentary, and the second only the title Dialogue.
        const QString mkv = fixtures::media("two-tagged-subtitle-streams.mkv", {"-f",
                                                                                "lavfi",
                                                                                "-i",
                                                                                "testsrc2=s=160x120:r=25:d=1",
                                                                                "-i",
                                                                                srt,
                                                                                "-i",
                                                                                srt,
                                                                                "-map",
                                                                                "0",
                                                                                "-map",
                                                                                "1",
                                                                                "-map",
                                                                                "2",
                                                                                "-c:v",
                                                                                "libx264",
                                                                                "-preset",
                                                                                "ultrafast",
                                                                                "-pix_fmt",
                                                                                "yuv420p",
                                                                                "-c:s",
                                                                                "srt",
                                                                                "-metadata:s:s:0",
                                                                                "language=eng",
                                                                                "-metadata:s:s:0",
                                                                                "title=Commentary",
                                                                                "-metadata:s:s:1",
                                                                                "title=Dialogue"});
        // An empty path means the fixture could not be made; callers then fail at QVERIFY(probed).
        if (mkv.isEmpty()) return std::nullopt;
        QByteArray out;
        // ffprobe's JSON with format and streams is what MediaInfo::fromJson parses. A nonzero
        // exit leaves the cached result empty.
        if (fixtures::run(fixtures::ffprobe(), {"-v", "error", "-show_format", "-show_streams", "-of", "json", mkv},
                          &out) != 0)
            return std::nullopt;
        return MediaInfo::fromJson(mkv, Json::parse(out.toStdString()));
    }();
    return probed;
}

}  // namespace

class TestPreviewSubtitles : public QObject {
    Q_OBJECT
private slots:
    // Each row passes a stream index and expects the id of the track chosen from
    // twoSubtitleStreamTracks, or none.
    void internalTrackIsMatchedByStreamIndex_data()
    {
        QTest::addColumn<std::optional<int>>("stream");
        QTest::addColumn<std::optional<int>>("trackId");
        // Matched by ff-index: stream 2 is sub track 1 and stream 3 is sub track 2.
        QTest::newRow("first stream") << std::optional<int>(2) << std::optional<int>(1);
        QTest::newRow("second stream") << std::optional<int>(3) << std::optional<int>(2);
        // Not a subtitle stream: only the last rule, a track of that id.
        QTest::newRow("the audio stream's index") << std::optional<int>(1) << std::optional<int>(1);
        // No subtitle track has index 7 or id 7, so nothing is chosen.
        QTest::newRow("unknown stream") << std::optional<int>(7) << std::optional<int>();
        QTest::newRow("no index") << std::optional<int>() << std::optional<int>();
    }
    void internalTrackIsMatchedByStreamIndex()
    {
        QFETCH(std::optional<int>, stream);
        QFETCH(std::optional<int>, trackId);
        const std::optional<PlayerTrack> found =
            preview::internalPreviewSubtitleTrack(stream, twoSubtitleStreams(), twoSubtitleStreamTracks());
        // Only the ids are compared; a missing track compares as nullopt.
        QCOMPARE(found ? std::optional<int>(found->id) : std::nullopt, trackId);
    }

    // The probed file's streams 1 (English, "Commentary") and 2 (no
    // language, "Dialogue") against track lists that carry no index.
    void internalTrackWithoutIndexes_data()
    {
        QTest::addColumn<int>("stream");
        QTest::addColumn<QList<PlayerTrack>>("tracks");
        QTest::addColumn<std::optional<int>>("trackId");
        // Two tracks for two streams with no indexes, so the first two rows expect a match by
        // position.
        const QList<PlayerTrack> both{unindexedSub(1, "eng", "Commentary", "subrip"),
                                      unindexedSub(2, "", "Dialogue", "subrip")};
        QTest::newRow("first of two: the first track") << 1 << both << std::optional<int>(1);
        QTest::newRow("second of two: the second track") << 2 << both << std::optional<int>(2);
        // A single track means position cannot decide; stream 1's language eng matches the track
        // even though the codec differs.
        QTest::newRow("fewer tracks: by language")
            << 1 << QList<PlayerTrack>{unindexedSub(5, "eng", "", "ass")} << std::optional<int>(5);
        QTest::newRow("fewer tracks: by title")
            << 2 << QList<PlayerTrack>{unindexedSub(5, "deu", "Dialogue", "ass")} << std::optional<int>(5);
        // Language and title differ, and both streams are subrip, so the codec alone picks track 5
        // for stream 2.
        QTest::newRow("fewer tracks: by codec")
            << 2 << QList<PlayerTrack>{unindexedSub(5, "deu", "Other", "subrip")} << std::optional<int>(5);
        // The stream has no language: an empty one on the track is no match.
        QTest::newRow("fewer tracks: an empty language is not compared")
            << 2 << QList<PlayerTrack>{unindexedSub(5, "", "Other", "ass")} << std::optional<int>();
        // No field matches stream 2, so of tracks 9 and 2 the one whose id equals the stream index
        // wins, even though it is listed second.
        QTest::newRow("fewer tracks: the track numbered as the stream")
            << 2 << QList<PlayerTrack>{unindexedSub(9, "", "Other", "ass"), unindexedSub(2, "", "Other", "ass")}
            << std::optional<int>(2);
        QTest::newRow("fewer tracks: the track numbered one above")
            << 2 << QList<PlayerTrack>{unindexedSub(3, "", "Other", "ass")} << std::optional<int>(3);
        // Its fields all match stream 1, yet an external track is never chosen.
        QTest::newRow("an added file is not a stream of the media")
            << 1 << QList<PlayerTrack>{unindexedSub(1, "eng", "Commentary", "subrip", true)} << std::optional<int>();
        // Position would pick id 1, the first track, for stream 1. Its ff-index points at stream 2
        // instead, so track 2, indexed 1, is chosen.
        PlayerTrack second = unindexedSub(1, "", "Dialogue", "subrip");
        second.ffIndex = 2;
        PlayerTrack first = unindexedSub(2, "eng", "Commentary", "subrip");
        first.ffIndex = 1;
        QTest::newRow("the demuxer's index comes first")
            << 1 << QList<PlayerTrack>{second, first} << std::optional<int>(2);
    }
    void internalTrackWithoutIndexes()
    {
        QFETCH(int, stream);
        QFETCH(QList<PlayerTrack>, tracks);
        QFETCH(std::optional<int>, trackId);
        const std::optional<MediaInfo> probed = probedTwoSubtitleStreamFile();
        QVERIFY(probed);
        // Ensures a failing row is about the matching and not about the fixture's streams.
        QCOMPARE(probed->subtitleStreams().size(), 2);
        const std::optional<PlayerTrack> found =
            preview::internalPreviewSubtitleTrack(stream, probed->subtitleStreams(), tracks);
        QCOMPARE(found ? std::optional<int>(found->id) : std::nullopt, trackId);
    }

    // A player that reports its tracks without indexes: the second stream
    // of the probed file shows its track.
    void secondStreamIsSelectedWithoutIndexes()
    {
        const std::optional<MediaInfo> probed = probedTwoSubtitleStreamFile();
        QVERIFY(probed);
        PreviewHome h;
        h.openInSubtitleMode();
        PellorinHomeProbe p = h.probe();
        // Replaces the seeded media info with the probed file, whose stream 2 is the "Dialogue"
        // one.
        p.seedMediaInfo(probed);
        p.setSubtitleSource(SubtitleSource::internalStream(2));
        // Emitting a track list triggers a sync. The tracks have no ff-index, and there are as
        // many subtitle tracks as subtitle streams, so stream 2 takes the second subtitle track.
        h.player->emitTracks({track(1, "video", std::nullopt), unindexedSub(1, "eng", "Commentary", "subrip"),
                              unindexedSub(2, "", "Dialogue", "subrip")});
        // The key reads internal-subtitle:<stream>:<track id>; here stream 2 maps to track 2.
        QTRY_COMPARE(p.appliedKey(), std::optional<QString>(QStringLiteral("internal-subtitle:2:2")));
        QCOMPARE(h.player->callsStartingWith("sid"), QStringList{"sid 2"});
    }

    void missingInternalKeyCountsOnlyRealTracks()
    {
        const SubtitleSource source = SubtitleSource::internalStream(5);
        // The last number counts subtitle tracks only. With no tracks it is 0; with
        // twoSubtitleStreamTracks it is 2, not 4, since the video and audio tracks are not
        // counted.
        QCOMPARE(preview::previewSubtitleSelection(ProcessingMode::burnSubtitles, source, {}, {}, {}).key,
                 QStringLiteral("internal-subtitle-missing:5:0"));
        QCOMPARE(preview::previewSubtitleSelection(ProcessingMode::burnSubtitles, source, {}, twoSubtitleStreams(),
                                                   twoSubtitleStreamTracks())
                     .key,
                 QStringLiteral("internal-subtitle-missing:5:2"));
        // Outside burnSubtitles mode the key is off whatever the source.
        QCOMPARE(preview::previewSubtitleSelection(ProcessingMode::accurateEncode, source, {}, {}, {}).key,
                 QStringLiteral("preview-subtitles-off"));
    }

    void secondInternalStreamIsSelectedAndThePausedFrameRefreshed()
    {
        PreviewHome h;
        h.openInSubtitleMode();
        PellorinHomeProbe p = h.probe();
        p.setSubtitleSource(SubtitleSource::internalStream(3));
        p.setPosition(4s);
        // Stream 3 has ff-index 3 on sub track 2, giving key 3:2 and "sid 2".
        h.player->emitTracks(twoSubtitleStreamTracks());  // a track-list change syncs
        QTRY_COMPARE(p.appliedKey(), std::optional<QString>(QStringLiteral("internal-subtitle:3:2")));
        QCOMPARE(h.player->callsStartingWith("sid"), QStringList{"sid 2"});
        // After the track change a seek to the current position, 4 s, follows.
        QTRY_COMPARE(h.player->callsStartingWith("seek"), QStringList{FakePreviewPlayer::seekLine(4s)});

        // The same choice again sends nothing.
        p.sync();
        // The key is unchanged, so no second "sid" goes out.
        QCOMPARE(h.player->callsStartingWith("sid").size(), 1);
    }

    void externalFileIsAddedWithoutASeek()
    {
        QTemporaryDir dir;
        const QString srt = dir.filePath("talk.srt");
        QFile file(srt);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("1\n00:00:01,000 --> 00:00:02,000\nHello\n");
        file.close();

        PreviewHome h;
        h.openInSubtitleMode();
        PellorinHomeProbe p = h.probe();
        p.setSubtitleSource(SubtitleSource::externalSource());
        // The padding is trimmed: both the key and the sub-add line use the bare path.
        p.setSubtitlePath(QStringLiteral("  ") + srt + QStringLiteral(" "));
        p.sync();
        QTRY_COMPARE(p.appliedKey(), std::optional<QString>(QStringLiteral("external-subtitle:") + srt));
        // sub-add carries the file URL, the file name as title and the flag "auto".
        QCOMPARE(h.player->callsStartingWith("sub-add"),
                 QStringList{QStringLiteral("sub-add %1 talk.srt auto").arg(QUrl::fromLocalFile(srt).toString())});
        // Adding an external file causes no seek, unlike switching an internal track.
        QVERIFY(h.player->callsStartingWith("seek").isEmpty());

        // Leaving the mode switches the subtitles off; coming back adds the file again.
        p.setMode(ProcessingMode::accurateEncode);
        p.sync();
        QTRY_COMPARE(p.appliedKey(), std::optional<QString>(QStringLiteral("preview-subtitles-off")));
        QCOMPARE(h.player->callsStartingWith("sid"), QStringList{"sid no"});
        p.setMode(ProcessingMode::burnSubtitles);
        p.sync();
        // Returning to the mode adds the file a second time rather than reusing the earlier one.
        QTRY_COMPARE(h.player->callsStartingWith("sub-add").size(), 2);
    }

    void missingExternalFileSwitchesOff()
    {
        PreviewHome h;
        h.openInSubtitleMode();
        PellorinHomeProbe p = h.probe();
        p.setSubtitlePath(QStringLiteral(" /nowhere/none.srt "));
        p.sync();
        QTRY_COMPARE(p.appliedKey(),
                     std::optional<QString>(QStringLiteral("external-subtitle-missing:/nowhere/none.srt")));
        // Matching "s" covers both sid and sub-add: a missing file sends only "sid no" and adds
        // nothing.
        QCOMPARE(h.player->callsStartingWith("s"), QStringList{"sid no"});
    }

    void nothingIsSentBeforeTheOpenCompleted()
    {
        PreviewHome h;
        h.openInSubtitleMode();
        PellorinHomeProbe p = h.probe();
        // Marks the file as not opened again, so the track change and the sync below must send
        // nothing.
        p.setOpened(false);
        p.setSubtitleSource(SubtitleSource::internalStream(2));
        h.player->emitTracks(twoSubtitleStreamTracks());
        p.sync();
        // Lets queued work run, so the check below does not pass just because work is still
        // pending.
        QCoreApplication::processEvents();
        QVERIFY(h.player->callsStartingWith("s").isEmpty());
        QCOMPARE(p.appliedKey(), std::nullopt);
    }

    void trackAddedLaterIsPickedUp()
    {
        PreviewHome h;
        h.openInSubtitleMode();
        PellorinHomeProbe p = h.probe();
        p.setSubtitleSource(SubtitleSource::internalStream(2));
        p.sync();
        // With no tracks yet the key is missing with 0 subtitle tracks, and "sid no" is sent.
        QTRY_COMPARE(p.appliedKey(), std::optional<QString>(QStringLiteral("internal-subtitle-missing:2:0")));
        h.player->emitTracks(twoSubtitleStreamTracks());
        // Once tracks arrive, stream 2 maps to sub track 1 and "sid 1" follows the earlier "sid
        // no".
        QTRY_COMPARE(p.appliedKey(), std::optional<QString>(QStringLiteral("internal-subtitle:2:1")));
        QCOMPARE(h.player->callsStartingWith("sid"), (QStringList{"sid no", "sid 1"}));
    }

    void onlyTheLatestOfOverlappingUpdatesApplies()
    {
        PreviewHome h;
        h.openInSubtitleMode();
        PellorinHomeProbe p = h.probe();
        h.player->emitTracks(twoSubtitleStreamTracks());
        QCoreApplication::processEvents();
        p.setSubtitleSource(SubtitleSource::internalStream(2));
        // Two syncs are issued back to back without waiting for the first to be applied.
        p.sync();
        p.setSubtitleSource(SubtitleSource::internalStream(3));
        p.sync();
        QTRY_COMPARE(p.appliedKey(), std::optional<QString>(QStringLiteral("internal-subtitle:3:2")));
        // A late result of the first sync, if any is still queued, must not overwrite the latest
        // key.
        QCoreApplication::processEvents();
        QCOMPARE(p.appliedKey(), std::optional<QString>(QStringLiteral("internal-subtitle:3:2")));
    }
};

QTEST_MAIN(TestPreviewSubtitles)
#include "test_preview_subtitles.moc"
