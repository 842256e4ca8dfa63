/*
 * Tests the subtitle parts of export. It checks how typed style numbers become settings patches,
 * how subtitle choices are listed, and how a stored choice is checked against the media. It also
 * checks how a home screen picks and applies a subtitle source. The helper builds media with one
 * video stream and a chosen set of subtitle streams. The last two tests drive a PellorinHome
 * through its probe, with settings kept in memory and file dialogs answering from scripts.
 */
#include <QtTest>

#include <QTemporaryDir>

#include "app/export/export_logic.h"
#include "app/home/pellorin_home.h"
#include "support/fake_player.h"
#include "support/home_fixture.h"
#include "support/home_probe.h"
#include "support/memory_settings_store.h"
#include "support/scripted_dialogs.h"

using namespace pellorin;

// Registers the enum so a QTest data column can hold it.
Q_DECLARE_METATYPE(pellorin::SubtitleStyleNumber)

namespace {

// Builds media at a fixed path with an h264 video stream at index 0, plus one subrip subtitle
// stream per given index, in the given order; an empty list gives video only.
MediaInfo mediaWithSubtitles(QList<int> subtitleIndexes)
{
    MediaStreamInfo::Fields video;
    video.index = 0;
    video.codecType = QStringLiteral("video");
    video.codecName = QStringLiteral("h264");
    QList<MediaStreamInfo> streams{MediaStreamInfo(video)};
    for (int index : subtitleIndexes) {
        MediaStreamInfo::Fields sub;
        sub.index = index;
        sub.codecType = QStringLiteral("subtitle");
        sub.codecName = QStringLiteral("subrip");
        streams.append(MediaStreamInfo(sub));
    }
    MediaInfo::Fields info;
    info.path = QStringLiteral("/media/movie.mkv");
    info.streams = streams;
    return MediaInfo(info);
}

}  // namespace

class TestBurnInSubtitles : public QObject {
    Q_OBJECT
private slots:
    void styleNumbersAreClampedToTheirRange_data()
    {
        // The rows pin the ranges: font size 8 to 160, outline up to 20, vertical margin up to
        // 600, and shadow down to 0. Out-of-range numbers are clamped, even one too long for any
        // integer type, while empty text, a sign or letters give no patch.
        QTest::addColumn<SubtitleStyleNumber>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("stored");  // -1: nothing stored
        QTest::newRow("font size 0 gives 8") << SubtitleStyleNumber::fontSize << "0" << qint64(8);
        QTest::newRow("font size 200 gives 160") << SubtitleStyleNumber::fontSize << "200" << qint64(160);
        QTest::newRow("font size 36") << SubtitleStyleNumber::fontSize << "36" << qint64(36);
        QTest::newRow("outline 25 gives 20") << SubtitleStyleNumber::outline << "25" << qint64(20);
        QTest::newRow("shadow 0") << SubtitleStyleNumber::shadow << "0" << qint64(0);
        QTest::newRow("margin 601 gives 600") << SubtitleStyleNumber::verticalMargin << "601" << qint64(600);
        QTest::newRow("huge margin gives 600")
            << SubtitleStyleNumber::verticalMargin << "99999999999999999999999" << qint64(600);
        QTest::newRow("empty keeps the value") << SubtitleStyleNumber::outline << "" << qint64(-1);
        QTest::newRow("sign keeps the value") << SubtitleStyleNumber::outline << "-3" << qint64(-1);
        QTest::newRow("letters keep the value") << SubtitleStyleNumber::fontSize << "2a" << qint64(-1);
    }
    void styleNumbersAreClampedToTheirRange()
    {
        QFETCH(SubtitleStyleNumber, field);
        QFETCH(QString, text);
        QFETCH(qint64, stored);
        // An empty optional means the text was refused and nothing would be stored.
        const std::optional<ExportSettings::Patch> patch = subtitleStyleNumberPatch(field, text);
        if (stored < 0) {
            QVERIFY(!patch);
            return;
        }
        QVERIFY(patch);
        // The patch is applied to the defaults, and the value is read back through the getter for
        // the field under test.
        const ExportSettings s = ExportSettings::defaults().copyWith(*patch);
        const qint64 value = field == SubtitleStyleNumber::fontSize         ? s.subtitleFontSize()
                             : field == SubtitleStyleNumber::verticalMargin ? s.subtitleVerticalMargin()
                             : field == SubtitleStyleNumber::outline        ? s.subtitleOutline()
                                                                            : s.subtitleShadow();
        QCOMPARE(value, stored);
    }

    void choicesListTheFileThenEachStream()
    {
        // Blank text counts as no file: the list still holds the external entry, with a prompt as
        // its label.
        const QList<SubtitleChoice> none = subtitleChoices(QStringLiteral("  "), std::nullopt);
        QCOMPARE(none.size(), 1);
        QCOMPARE(none[0].label, QStringLiteral("External SRT (select a file above)"));

        // The path is trimmed and only its file name shows; each subtitle stream follows in the
        // media's order.
        const QList<SubtitleChoice> choices =
            subtitleChoices(QStringLiteral(" /subs/talk.srt "), mediaWithSubtitles({2, 4}));
        QCOMPARE(choices.size(), 3);
        QCOMPARE(choices[0].label, QStringLiteral("External SRT: talk.srt"));
        QVERIFY(choices[1].label.startsWith(QStringLiteral("Internal ")));
        QCOMPARE(choices[2].source.streamIndex(), std::optional<int>(4));

        // A stored stream the media lacks shows as the external choice.
        QCOMPARE(safeSubtitleSource(SubtitleSource::internalStream(3), choices).type(), SubtitleSourceType::external);
        // A stored stream that the media has is kept as it is.
        QCOMPARE(safeSubtitleSource(SubtitleSource::internalStream(4), choices).streamIndex(), std::optional<int>(4));
    }

    void bestSourceForNewMedia_data()
    {
        QTest::addColumn<int>("current");  // internal stream chosen before; -1: external
        QTest::addColumn<QString>("srt");
        QTest::addColumn<QList<int>>("streams");
        QTest::addColumn<int>("expected");  // -1: external
        // The rows fix the preference. A still-present chosen stream wins, even over a named file.
        // Otherwise a named file keeps the external source, or else the first stream is taken.
        // With no streams the result is external.
        QTest::newRow("the chosen stream is there again") << 3 << "" << QList<int>{2, 3} << 3;
        QTest::newRow("the chosen stream is gone: the first") << 5 << "" << QList<int>{2, 3} << 2;
        QTest::newRow("a chosen stream beats a named file") << 3 << "/s/a.srt" << QList<int>{2, 3} << 3;
        QTest::newRow("a named file beats the first stream") << -1 << "/s/a.srt" << QList<int>{2, 3} << -1;
        QTest::newRow("no file: the first stream") << -1 << "" << QList<int>{4} << 4;
        QTest::newRow("no streams") << 3 << "" << QList<int>{} << -1;
    }
    void bestSourceForNewMedia()
    {
        QFETCH(int, current);
        QFETCH(QString, srt);
        QFETCH(QList<int>, streams);
        QFETCH(int, expected);
        // Each row builds its own home over a temporary program folder and an in-memory settings
        // store, so rows share no state.
        QTemporaryDir programDir;
        PellorinHome home(fixtures::homeEnvironment(programDir.path(), std::make_shared<fixtures::MemorySettingsStore>(),
                                                    {.visibleSize = std::nullopt,
                                                     .dialogs = std::make_shared<fixtures::ScriptedDialogs>()}));
        PellorinHomeProbe probe{home};
        // The probe sets the current source and the SRT path directly, as if they had been chosen
        // earlier.
        probe.setSubtitleSource(current < 0 ? SubtitleSource::externalSource() : SubtitleSource::internalStream(current));
        probe.setSubtitlePath(srt);
        const SubtitleSource best = probe.bestSubtitleSource(mediaWithSubtitles(streams));
        QCOMPARE(best, expected < 0 ? SubtitleSource::externalSource() : SubtitleSource::internalStream(expected));
    }

    void pickingAFileSwitchesToItAndShowsIt()
    {
        QTemporaryDir dir;
        // A one-cue SRT file is written so that the picked path names a real file.
        const QString srt = dir.filePath("talk.srt");
        QFile file(srt);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("1\n00:00:01,000 --> 00:00:02,000\nHello\n");
        file.close();

        QTemporaryDir programDir;
        auto dialogs = std::make_shared<fixtures::ScriptedDialogs>();
        // The factory keeps a raw pointer to the fake it hands over, so the test can inspect the
        // player the home owns.
        FakePreviewPlayer* player = nullptr;
        PellorinHome home(fixtures::homeEnvironment(programDir.path(), std::make_shared<fixtures::MemorySettingsStore>(),
                                                    {.preview = true,
                                                     .createPlayer = [&player]() -> std::unique_ptr<PreviewPlayer> {
                                                         auto fake = std::make_unique<FakePreviewPlayer>();
                                                         player = fake.get();
                                                         return fake;
                                                     },
                                                     .dialogs = dialogs}));
        home.resize(1280, 800);
        home.show();
        PellorinHomeProbe probe{home};
        // Making the player runs the factory, so player is set only after this call.
        probe.makePlayer();
        QVERIFY(player);
        probe.openInSubtitleMode();
        // Starting from an internal stream makes the switch to the external file visible.
        probe.setSubtitleSource(SubtitleSource::internalStream(2));

        // The scripted dialog calls pickSubtitle again from inside itself; the call count of one
        // checked below shows that this nested call opened no second dialog.
        dialogs->onOpenFile = [&]() -> std::optional<QString> {
            probe.pickSubtitle();  // a second browse while the dialog is open does nothing
            return srt;
        };
        probe.pickSubtitle();
        QCOMPARE(dialogs->openFileCalls, 1);
        QCOMPARE(probe.subtitlePath().text(), srt);
        QCOMPARE(probe.subtitleSource().type(), SubtitleSourceType::external);
        QVERIFY(!probe.nativeDialogOpen());
        // QTRY_COMPARE polls until the applied key names the external file, since applying can
        // finish after pickSubtitle returns.
        QTRY_COMPARE(probe.appliedKey(), std::optional<QString>(QStringLiteral("external-subtitle:") + srt));
        // Exactly one sub-add command reached the player for this pick.
        QCOMPARE(player->callsStartingWith("sub-add").size(), 1);

        // Cancelling the dialog changes nothing.
        dialogs->onOpenFile = [] { return std::nullopt; };
        probe.pickSubtitle();
        QCOMPARE(probe.subtitlePath().text(), srt);
        QVERIFY(!probe.nativeDialogOpen());
    }
};

QTEST_MAIN(TestBurnInSubtitles)
#include "test_burn_in_subtitles.moc"
