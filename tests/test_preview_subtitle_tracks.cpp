/*
 * Runs a real preview home window and mpv-backed player against media generated on the fly, and
 * checks that choosing a subtitle source selects the right track and shows its text. Each test
 * writes SRT cues, builds a video through the fixtures and opens it with openAndWait. It then
 * drives the selection through the probe and polls the player's observed state with timeouts. The
 * first test also checks that track matching falls back to stream order when the player reports no
 * stream indexes.
 */
#include <QtTest>

#include <QTemporaryDir>

#include "app/home/pellorin_home.h"
#include "app/preview/preview_logic.h"
#include "playback/mpv_player.h"
#include "support/home_probe.h"
#include "support/media_fixtures.h"
#include "support/real_preview_home.h"

using namespace std::chrono_literals;

using namespace pellorin;

namespace {

// Writes one cue covering 0 to 6 s, the length of the generated videos. Returns the path, or an
// empty string if the file cannot be opened.
QString writeSrt(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write("1\n00:00:00,000 --> 00:00:06,000\n" + text + "\n");
    return path;
}

// Blocks for up to 10 s, processing events until the open callback has fired. Returns true only if
// that callback reported success.
bool openAndWait(PreviewPlayer& player, const QString& path)
{
    std::optional<PlayerResult> result;
    player.open(path, [&](const PlayerResult& r) { result = r; });
    QElapsedTimer timer;
    timer.start();
    while (!result && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return result && result->ok;
}

}  // namespace

class TestPreviewSubtitleTracks : public QObject {
    Q_OBJECT
private slots:
    void secondInternalStreamOfATwoStreamMkv()
    {
        QTemporaryDir dir;
        const QString first = writeSrt(dir.filePath("first.srt"), "First stream");
        const QString second = writeSrt(dir.filePath("second.srt"), "Second stream");
        // Streams: video 0, subtitles 1 and 2.
        const QString mkv = fixtures::media("two-subtitle-streams.mkv",
                                            {"-f",      "lavfi",     "-i",       "testsrc2=s=320x240:r=25:d=6",
                                             "-i",      first,       "-i",       second,
                                             "-map",    "0",         "-map",     "1",
                                             "-map",    "2",         "-c:v",     "libx264",
                                             "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                             "-c:s",    "srt"});
        QVERIFY(!mkv.isEmpty());

        PellorinHome home(fixtures::realPreviewEnvironment(dir.path()));
        home.resize(1280, 800);
        home.show();
        PellorinHomeProbe probe{home};
        PreviewPlayer* player = probe.makePlayer();
        QVERIFY(player);
        QVERIFY(openAndWait(*player, mkv));
        // The opened file's first frame is up, as when a user picks a track.
        QTRY_VERIFY_WITH_TIMEOUT(static_cast<MpvPlayer*>(player)->renderedFrames() > 0 && player->observed().duration,
                                 10000);
        // Stream 2 is the second subtitle stream, holding the cue written to second.srt.
        probe.openedWithSubtitles(mkv, SubtitleSource::internalStream(2));

        // The applied key carries the internal stream index right after its prefix.
        QTRY_VERIFY_WITH_TIMEOUT(probe.appliedKey() && probe.appliedKey()->startsWith("internal-subtitle:2:"), 10000);
        // Yields the demuxer index of the selected subtitle track, or nullopt when none is
        // selected.
        const auto selected = [&] {
            for (const PlayerTrack& t : player->observed().tracks)
                if (t.type == "sub" && t.selected) return t.ffIndex;
            return std::optional<int>();
        };
        QTRY_COMPARE_WITH_TIMEOUT(selected(), std::optional<int>(2), 10000);
        // The shown text proves the right stream is playing, not just that a track flag is set.
        QTRY_COMPARE_WITH_TIMEOUT(player->observed().subText, QStringLiteral("Second stream"), 10000);

        // The same tracks without the demuxer's index still match stream by
        // stream, by their order.
        QByteArray out;
        QCOMPARE(fixtures::run(fixtures::ffprobe(),
                               {"-v", "error", "-show_format", "-show_streams", "-of", "json", mkv}, &out),
                 0);
        // ffprobe's JSON supplies the streams' own indexes, here 1 and 2, to match against.
        const QList<MediaStreamInfo> streams = MediaInfo::fromJson(mkv, Json::parse(out.toStdString())).subtitleStreams();
        QCOMPARE(streams.size(), 2);
        QList<PlayerTrack> unindexed = player->observed().tracks;
        // Clearing ffIndex leaves only the tracks' order to match by.
        for (PlayerTrack& t : unindexed) t.ffIndex.reset();
        for (const MediaStreamInfo& stream : streams) {
            const std::optional<PlayerTrack> indexed =
                preview::internalPreviewSubtitleTrack(stream.index(), streams, player->observed().tracks);
            const std::optional<PlayerTrack> matched =
                preview::internalPreviewSubtitleTrack(stream.index(), streams, unindexed);
            QVERIFY(indexed && matched);
            QCOMPARE(indexed->ffIndex, std::optional<int>(stream.index()));
            // Both lookups must pick the same player track id, and the indexed one must carry the
            // ffprobe index.
            QCOMPARE(matched->id, indexed->id);
        }
    }

    void externalSrtFile()
    {
        QTemporaryDir dir;
        const QString srt = writeSrt(dir.filePath("outside.srt"), "From the file");
        const QString mp4 =
            fixtures::media("plain-for-subtitles.mp4", {"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=6", "-c:v",
                                                        "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
        QVERIFY(!mp4.isEmpty());

        PellorinHome home(fixtures::realPreviewEnvironment(dir.path()));
        home.resize(1280, 800);
        home.show();
        PellorinHomeProbe probe{home};
        PreviewPlayer* player = probe.makePlayer();
        QVERIFY(player);
        QVERIFY(openAndWait(*player, mp4));
        // The external source passes the SRT path as an extra argument, and its applied key is
        // that path after a fixed prefix.
        probe.openedWithSubtitles(mp4, SubtitleSource::externalSource(), srt);

        QTRY_COMPARE_WITH_TIMEOUT(probe.appliedKey(),
                                  std::optional<QString>(QStringLiteral("external-subtitle:") + srt), 10000);
        // True once any selected subtitle track is marked external.
        const auto externalSelected = [&] {
            for (const PlayerTrack& t : player->observed().tracks)
                if (t.type == "sub" && t.selected && t.external) return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(externalSelected(), 10000);
    }
};

QTEST_MAIN(TestPreviewSubtitleTracks)
#include "test_preview_subtitle_tracks.moc"
