/*
 * Unit-tests the plain helpers behind the home screen: the recent-file lists, frame rate and path
 * text, the side panel header rule, FFmpeg setup status text, the log helpers and the block-held
 * LogText, and the window placement rules across displays. Each test calls a free function or
 * LogText directly with data rows and compares the result, so no window is shown. The LogText
 * tests use appendLogLines and lastLogLine as the model it must match character for character.
 */
#include <QtTest>

#include "app/clips/clips_logic.h"
#include "app/ffmpeg_setup/ffmpeg_setup_logic.h"
#include "app/home/window_placement_logic.h"
#include "app/top_bar/top_bar_logic.h"
#include "app/widgets/path_field_logic.h"

using namespace pellorin;

namespace {

// Builds a display whose full size equals its visible area, placed at the rectangle's top-left.
DisplayInfo display(const QString& id, QRectF visible)
{
    return DisplayInfo{.id = id,
                       .size = visible.size(),
                       .visiblePosition = visible.topLeft(),
                       .visibleSize = visible.size()};
}

}  // namespace

class HomeLogicTest : public QObject {
    Q_OBJECT
private slots:
    void pushRecent_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("expected");
        // Entries match the trimmed value case-insensitively; the match is dropped and the trimmed
        // value goes first, in its own case.
        QTest::newRow("case and blanks") << QStringList{"E:\\a.mp4", "F:\\b.mp4"} << "  e:\\A.MP4 "
                                         << QStringList{"e:\\A.MP4", "F:\\b.mp4"};
        QStringList eight;
        for (int i = 0; i < 8; ++i) eight << QStringLiteral("/m/%1.mp4").arg(i);
        // Eight entries plus a new one: the new value leads and the oldest falls off, keeping
        // eight.
        QTest::newRow("limit") << eight << "/m/new.mp4" << (QStringList{"/m/new.mp4"} + eight.mid(0, 7));
        // A value that trims to nothing leaves the list unchanged.
        QTest::newRow("blank") << QStringList{"a", "b"} << "   " << QStringList{"a", "b"};
        // Only the value is trimmed: " x " keeps its spaces while "A" goes as a match for "a".
        QTest::newRow("entries stay untrimmed") << QStringList{" x ", "A"} << "a" << QStringList{"a", " x "};
        // Case folding covers non-ASCII letters too.
        QTest::newRow("unicode case") << QStringList{"/Ä/ÖL.mp4"} << "/ä/öl.mp4" << QStringList{"/ä/öl.mp4"};
    }
    void pushRecent()
    {
        QFETCH(QStringList, list);
        QFETCH(QString, value);
        QFETCH(QStringList, expected);
        QCOMPARE(pellorin::pushRecent(list, value), expected);
    }

    void removeRecent()
    {
        const QStringList list{"E:\\a.mp4", "e:\\A.mp4 ", "F:\\b.mp4"};
        // Removal compares trimmed and case-folded, so the entry with a trailing space goes as
        // well.
        QCOMPARE(pellorin::removeRecent(list, "E:\\A.MP4"), QStringList{"F:\\b.mp4"});
        QCOMPARE(pellorin::removeRecent(list, "other"), list);
    }

    void formatFrameRate_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("expected");
        // 30000 / 1001 is 29.97003..., shown with three decimals.
        QTest::newRow("ntsc") << 30000.0 / 1001.0 << true << "29.970 fps";
        QTest::newRow("pal") << 25.0 << true << "25.000 fps";
        // Zero, negative, NaN and absent rates all give an empty string.
        QTest::newRow("zero") << 0.0 << true << "";
        QTest::newRow("negative") << -1.0 << true << "";
        QTest::newRow("nan") << qQNaN() << true << "";
        QTest::newRow("absent") << 0.0 << false << "";
    }
    void formatFrameRate()
    {
        QFETCH(double, rate);
        QFETCH(bool, present);
        QFETCH(QString, expected);
        QCOMPARE(pellorin::formatFrameRate(present ? std::optional(rate) : std::nullopt), expected);
    }

    void historyFileLines_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        // On Windows paths a drive root keeps its trailing backslash as the folder.
        QTest::newRow("drive root") << "E:\\clip.mp4" << true << "clip.mp4"
                                    << "E:\\";
        QTest::newRow("windows folder") << "E:\\work\\in\\clip.mp4" << true << "clip.mp4"
                                        << "E:\\work\\in";
        // A name without any separator is also its own folder.
        QTest::newRow("bare name windows") << "clip.mp4" << true << "clip.mp4"
                                           << "clip.mp4";
        // A UNC path's folder is the server and share with a trailing backslash.
        QTest::newRow("unc") << "\\\\srv\\share\\clip.mp4" << true << "clip.mp4"
                             << "\\\\srv\\share\\";
        QTest::newRow("posix root") << "/clip.mp4" << false << "clip.mp4"
                                    << "/";
        QTest::newRow("posix folder") << "/home/u/clip.mp4" << false << "clip.mp4"
                                      << "/home/u";
        // With windows false only / separates, so the backslash stays inside the name.
        QTest::newRow("posix backslash is a name") << "/home/a\\b.mp4" << false << "a\\b.mp4"
                                                   << "/home";
        QTest::newRow("bare name posix") << "clip.mp4" << false << "clip.mp4"
                                         << "clip.mp4";
        // A trailing separator is ignored: dir is the name and its parent the folder.
        QTest::newRow("trailing separator") << "/home/u/dir/" << false << "dir"
                                            << "/home/u";
        // The root alone is both name and folder.
        QTest::newRow("root only") << "/" << false << "/"
                                   << "/";
    }
    void historyFileLines()
    {
        QFETCH(QString, path);
        QFETCH(bool, windows);
        QFETCH(QString, name);
        QFETCH(QString, folder);
        const auto lines = pellorin::historyFileLines(path, windows);
        QCOMPARE(lines.name, name);
        QCOMPARE(lines.folder, folder);
    }

    void historyTooltip()
    {
        // true marks an empty history and gives the no-entries wording.
        QCOMPARE(historyMenuTooltip("Input media", true), "No recent Input media entries");
        QCOMPARE(historyMenuTooltip("Output folder", false), "Recent Output folder");
    }

    void sidePanelHeader()
    {
        // 520 less 7 + 14 outer and 12 + 12 inner space; the header's seven buttons.
        const double header = 475.0;
        QVERIFY(!clips::sidePanelHeaderStacked(header, 60.0, 7, 1.0));
        QVERIFY(clips::sidePanelHeaderStacked(header, 60.0, 7, 1.6));  // 27 pixels left
        QVERIFY(clips::sidePanelHeaderStacked(header, 190.0, 7, 1.0));
        // The two 1.6 rows differ by one button, which takes 64 pixels at that scale (91 - 27).
        QVERIFY(!clips::sidePanelHeaderStacked(header, 60.0, 6, 1.6));  // 91 pixels left
    }

    void setupStatus_data()
    {
        QTest::addColumn<bool>("ffmpegOk");
        QTest::addColumn<bool>("ffprobeOk");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        // With both tools usable the message is shown as given.
        QTest::newRow("ready") << true << true << "FFmpeg is ready."
                               << "FFmpeg is ready.";
        QTest::newRow("ready with problems") << true << true << "subtitle burn-in is unavailable"
                                             << "subtitle burn-in is unavailable";
        // Without a usable ffmpeg the setup hint comes first and the message follows it.
        QTest::newRow("only ffprobe") << false << true << "ffmpeg is not callable"
                                      << "Press Settings to set up FFmpeg. ffmpeg is not callable";
        // The not-checked message and a blank one add nothing after the hint.
        QTest::newRow("not checked") << false << false << "FFmpeg has not been checked yet."
                                     << "Press Settings to set up FFmpeg.";
        QTest::newRow("blank") << false << false << "   "
                               << "Press Settings to set up FFmpeg.";
        QTest::newRow("not configured") << false << false << "FFmpeg and ffprobe are not configured."
                                        << "Press Settings to set up FFmpeg. FFmpeg and ffprobe are not configured.";
        // The message is trimmed before it is appended.
        QTest::newRow("trimmed") << false << false << " x "
                                 << "Press Settings to set up FFmpeg. x";
    }
    void setupStatus()
    {
        QFETCH(bool, ffmpegOk);
        QFETCH(bool, ffprobeOk);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QCOMPARE(ffmpegSetupStatus(ffmpegOk, ffprobeOk, message), expected);
    }

    void logLines()
    {
        // Blank lines are not loggable; any line with text is, spaces and all.
        QVERIFY(!isLoggableLine("   "));
        QVERIFY(!isLoggableLine(""));
        QVERIFY(isLoggableLine("  word  "));
        QCOMPARE(appendLogLines("", {"a", "b"}), "a\nb");
        // appendLogLines joins with newlines and keeps each line's spaces.
        QCOMPARE(appendLogLines("old", {" c "}), "old\n c ");
        QCOMPARE(lastLogLine("", "status"), "status");
        // lastLogLine returns the last non-blank line trimmed, or the fallback when every line is
        // blank.
        QCOMPARE(lastLogLine("first\n  word  ", "status"), "word");
        QCOMPARE(lastLogLine("first\nlast\n  \n\n", "status"), "last");
        QCOMPARE(lastLogLine(" \n ", "status"), "status");
    }

    // The block-held log reads as the one-string log for the same lines,
    // across block ends, over-long lines and blank lines at the end.
    void logTextMatchesTheJoinedText_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QList<QList<QString>>>("batches");
        // A line exactly one block long, used to hit block ends.
        const QString block(LogText::kBlockChars, QLatin1Char('x'));
        const QString progress = QStringLiteral("frame=  158 fps= 56 q=29.0 size=    0kB time=00:00:02.50");
        QList<QList<QString>> manyLines;
        for (int i = 0; i < 40; ++i) {
            QList<QString> batch;
            // 40 batches of 400 numbered progress lines fill many blocks.
            for (int j = 0; j < 400; ++j) batch << progress + QString::number(i * 400 + j);
            manyLines << batch;
        }
        QTest::newRow("empty") << QString() << QList<QList<QString>>{};
        QTest::newRow("empty lines first") << QString() << QList<QList<QString>>{{"", "", "a"}, {""}};
        QTest::newRow("many blocks") << QString() << manyLines;
        QTest::newRow("after a set text")
            << "Preview decoders could not be initialized: x" << QList<QList<QString>>{{"a", " b "}};
        // A full block, then one a character short, then a tail, to land on and just before the
        // block end.
        QTest::newRow("line of a block exactly")
            << QString() << QList<QList<QString>>{{block}, {block.left(LogText::kBlockChars - 1)}, {"tail"}};
        // A line twice the block length must span blocks yet read back whole.
        QTest::newRow("line past a block") << "old" << QList<QList<QString>>{{"a", block + block, "b"}, {"c"}};
        // Blank lines at the end: lastLine must look back past whole blank blocks to "last words".
        QTest::newRow("blank lines in the last blocks")
            << QString()
            << QList<QList<QString>>{{"last words"},
                                     {block.left(10), QString(LogText::kBlockChars, ' ')},
                                     {"  ", "\t"},
                                     {QString(LogText::kBlockChars, ' ')}};
        // All input blank: lastLine returns the fallback.
        QTest::newRow("all blank") << QString() << QList<QList<QString>>{{" ", QString(LogText::kBlockChars, ' ')}};
        // Lines holding their own newlines are kept as given.
        QTest::newRow("lines holding newlines") << QString() << QList<QList<QString>>{{"one\ntwo\n", " \n"}};
    }

    void logTextMatchesTheJoinedText()
    {
        QFETCH(QString, start);
        QFETCH(QList<QList<QString>>, batches);
        LogText log;
        // setText seeds the log and the model string alike.
        log.setText(start);
        QString expected = start;
        QCOMPARE(log.isEmpty(), expected.isEmpty());
        for (const QList<QString>& batch : batches) {
            log.append(batch);
            expected = appendLogLines(expected, batch);
            // After every batch the size, emptiness and last line match the model.
            QCOMPARE(log.size(), expected.size());
            QCOMPARE(log.isEmpty(), expected.isEmpty());
            QCOMPARE(log.lastLine("status"), lastLogLine(expected, "status"));
        }
        QCOMPARE(log.text(), expected);
        // clear empties the log, and lastLine falls back.
        log.clear();
        QVERIFY(log.isEmpty());
        QCOMPARE(log.text(), QString());
        QCOMPARE(log.lastLine("status"), "status");
    }

    // Adding lines leaves the text already held where it is: a long log is
    // never copied to grow.
    void logTextGrowsInPlace()
    {
        LogText log;
        log.append({QStringLiteral("first")});
        // The first block's character pointer, to show later appends never move it.
        const QChar* firstBlock = log.blocks().first().constData();
        const QString line(100, QLatin1Char('p'));
        QList<const QChar*> blocksSeen;
        // Each append adds a 100-character line, over 4 M characters in all.
        for (int i = 0; i < 40'000; ++i) {  // about 4 M characters
            log.append({line});
            // Record each block's data pointer when the block first appears.
            if (log.blocks().size() > blocksSeen.size()) blocksSeen << log.blocks().last().constData();
        }
        QVERIFY(log.size() > 4'000'000);
        // Earlier blocks keep their addresses and none exceeds kBlockChars, so growth never copied
        // them.
        QCOMPARE(log.blocks().first().constData(), firstBlock);
        for (qsizetype i = 0; i < blocksSeen.size(); ++i) {
            QCOMPARE(log.blocks().at(i).constData(), blocksSeen.at(i));
            QVERIFY(log.blocks().at(i).size() <= LogText::kBlockChars);
        }
        // The last line is the latest 100-character line.
        QCOMPARE(log.lastLine("status"), line);
    }

    void defaultBounds_data()
    {
        QTest::addColumn<QRectF>("visible");
        QTest::addColumn<QRectF>("expected");
        // 82 % of 1366 is 1120.12 wide, centred at (1366 - 1120.12) / 2 = 122.94; the height is
        // 600 rather than 82 % of 728 (596.96), centred at 64.
        QTest::newRow("1366x728") << QRectF(0, 0, 1366, 728) << QRectF(122.94, 64, 1120.12, 600);
        // Here the result is 1280 x 820, centred: (2560 - 1280) / 2 = 640 and (1400 - 820) / 2 =
        // 290.
        QTest::newRow("2560x1400") << QRectF(0, 0, 2560, 1400) << QRectF(640, 290, 1280, 820);
        // The same bounds as the first row, shifted by the visible origin 1920, 40.
        QTest::newRow("offset display") << QRectF(1920, 40, 1366, 728) << QRectF(2042.94, 104, 1120.12, 600);
        // A 700 x 500 area is used whole.
        QTest::newRow("smaller than minimum") << QRectF(0, 0, 700, 500) << QRectF(0, 0, 700, 500);
    }
    void defaultBounds()
    {
        QFETCH(QRectF, visible);
        QFETCH(QRectF, expected);
        const QRectF bounds = defaultBoundsForDisplay(display("d", visible));
        // Compared with a tolerance because the bounds come from fractional arithmetic.
        QVERIFY2(qAbs(bounds.left() - expected.left()) < 1e-6, qPrintable(QString::number(bounds.left())));
        QVERIFY(qAbs(bounds.top() - expected.top()) < 1e-6);
        QVERIFY2(qAbs(bounds.width() - expected.width()) < 1e-6, qPrintable(QString::number(bounds.width())));
        QVERIFY(qAbs(bounds.height() - expected.height()) < 1e-6);
    }

    void visibleRectFallsBackToFullSize()
    {
        // Only id and size are given; the visible rectangle falls back to the full size at the
        // origin.
        const DisplayInfo bare{.id = "x", .size = QSizeF(1920, 1080)};
        QCOMPARE(displayVisibleRect(bare), QRectF(0, 0, 1920, 1080));
    }

    void clampRect_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QRectF>("expected");
        // Visible area 100,50 to 1466,778 (1366 x 728).
        QTest::newRow("inside") << QRectF(200, 100, 900, 650) << QRectF(200, 100, 900, 650);
        // Too wide: the width shrinks to the 1366 available and the left edge moves to 100.
        QTest::newRow("too wide") << QRectF(300, 100, 2000, 650) << QRectF(100, 100, 1366, 650);
        // Too small: grown to 800 x 600 with the top-left kept.
        QTest::newRow("too small") << QRectF(300, 100, 400, 300) << QRectF(300, 100, 800, 600);
        // Off the right and bottom: pushed back to 1466 - 900 = 566 and 778 - 650 = 128.
        QTest::newRow("off right and bottom") << QRectF(1400, 700, 900, 650) << QRectF(566, 128, 900, 650);
        QTest::newRow("off left and top") << QRectF(-500, -20, 900, 650) << QRectF(100, 50, 900, 650);
    }
    void clampRect()
    {
        QFETCH(QRectF, rect);
        QFETCH(QRectF, expected);
        QCOMPARE(clampRectToDisplay(rect, display("d", QRectF(100, 50, 1366, 728))), expected);
        // Without a display the rectangle is returned untouched.
        QCOMPARE(clampRectToDisplay(rect, std::nullopt), rect);
    }

    void displayChoice_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QString>("expected");
        // Two 1000 x 1000 displays side by side and one below the first.
        QTest::newRow("mostly second") << QRectF(900, 100, 800, 600) << "B";
        // 400 columns lie on each of A and B: the tie goes to the one listed first.
        QTest::newRow("tie goes to first") << QRectF(600, 100, 800, 600) << "A";
        QTest::newRow("below") << QRectF(100, 1200, 800, 600) << "C";
        // No overlap: the rectangle's centre (2550, 150) is nearest B's centre (1500, 500).
        QTest::newRow("nowhere, nearest centre") << QRectF(2500, 100, 100, 100) << "B";
        // Centre (50, 5050) is nearest C's centre (500, 1500).
        QTest::newRow("nowhere, far below") << QRectF(0, 5000, 100, 100) << "C";
    }
    void displayChoice()
    {
        QFETCH(QRectF, rect);
        QFETCH(QString, expected);
        const QList<DisplayInfo> displays{display("A", QRectF(0, 0, 1000, 1000)),
                                          display("B", QRectF(1000, 0, 1000, 1000)),
                                          display("C", QRectF(0, 1000, 1000, 1000))};
        QCOMPARE(displayForRect(displays, rect)->id, expected);
    }

    void displayForPlacementRules()
    {
        const QList<DisplayInfo> displays{display("A", QRectF(0, 0, 1000, 1000)),
                                          display("B", QRectF(1000, 0, 1000, 1000))};
        // No displays: no choice, whatever the saved identifier.
        QVERIFY(!displayForPlacement({}, QString("A"), std::nullopt));
        // A saved identifier that still exists wins over a rectangle lying on A.
        QCOMPARE(displayForPlacement(displays, QString("B"), QRectF(0, 0, 900, 900))->id, "B");
        // A vanished display falls back to the rectangle, then to the first display.
        QCOMPARE(displayForPlacement(displays, QString("gone"), QRectF(1100, 0, 900, 900))->id, "B");
        QCOMPARE(displayForPlacement(displays, QString("gone"), std::nullopt)->id, "A");
        QCOMPARE(displayForPlacement(displays, std::nullopt, std::nullopt)->id, "A");
    }

    void usablePlacement()
    {
        // Widths below 800 or heights below 600 are refused, as is a missing coordinate.
        QVERIFY(!usablePlacementRect(0, 0, 799, 900));
        QVERIFY(!usablePlacementRect(0, 0, 900, 599));
        QVERIFY(!usablePlacementRect(std::nullopt, 0, 900, 900));
        QCOMPARE(*usablePlacementRect(10, 20, 800, 600), QRectF(10, 20, 800, 600));
    }

    void placementToSaveRules()
    {
        const QList<DisplayInfo> displays{display("A", QRectF(0, 0, 1920, 1080)),
                                          display("B", QRectF(1920, 0, 1366, 728))};
        // Normal window: its own bounds, clamped, on its display.
        auto p = placementToSave(displays, false, QRectF(100, 100, 1000, 700), std::nullopt, QString("old"));
        // Lying within A, the normal window's bounds are saved unchanged with A as its display,
        // replacing "old".
        QCOMPARE(p.rect, QRectF(100, 100, 1000, 700));
        QCOMPARE(p.displayId, QString("A"));
        // Maximised on the display of the saved rectangle: the saved rectangle.
        p = placementToSave(displays, true, QRectF(0, 0, 1920, 1080), QRectF(200, 150, 1000, 700), QString("A"));
        QCOMPARE(p.rect, QRectF(200, 150, 1000, 700));
        // Maximised on another display: that display's default bounds.
        p = placementToSave(displays, true, QRectF(1920, 0, 1366, 728), QRectF(200, 150, 1000, 700), QString("A"));
        QCOMPARE(p.displayId, QString("B"));
        // These match the 1366 x 728 row of defaultBounds, shifted by B's origin.
        QVERIFY(qAbs(p.rect.left() - (1920 + 122.94)) < 1e-6);
        QVERIFY(qAbs(p.rect.width() - 1120.12) < 1e-6);
        // No display known: the bounds as they are and the saved identifier.
        p = placementToSave({}, true, QRectF(5, 5, 1500, 900), std::nullopt, QString("old"));
        QCOMPARE(p.rect, QRectF(5, 5, 1500, 900));
        QCOMPARE(p.displayId, QString("old"));
    }

    void fileManagerRect()
    {
        const DisplayInfo d = display("A", QRectF(1920, 0, 1366, 728));
        // No rectangle known: 72 % of the display, capped at 1100 x 720, centred.
        QCOMPARE(fileManagerWindowRect(std::nullopt, d), QRect(1920 + 191, 84, 984, 600));
        // A known 900 x 650 rectangle keeps its size and is centred: (1366 - 900) / 2 = 233 and
        // (728 - 650) / 2 = 39.
        QCOMPARE(fileManagerWindowRect(QRectF(0, 0, 900, 650), d), QRect(1920 + 233, 39, 900, 650));
    }
};

// No widgets are built, so a core application is enough to run the slots.
QTEST_GUILESS_MAIN(HomeLogicTest)
#include "test_home_logic.moc"
