/*
 * Tests how FfmpegService::discover finds ffmpeg and ffprobe, using folder trees built under a
 * fresh temporary directory for each test and a ProgramSearchEnvironment that points the
 * executable folder, the PATH text and the program folders at those trees. The helpers create
 * folders and empty program files. discover() runs the asynchronous service and waits for its
 * callback, so each test slot only compares the FfmpegPaths it returns. Together the slots fix the
 * search order: valid given paths first, then folders at the executable, then PATH entries, then a
 * depth-limited walk of program folders. They also show that each program falls back on its own
 * when no single folder holds both.
 */
#include <QtTest>

#include <optional>

#include "platform/program_locations.h"
#include "services/ffmpeg_service.h"
#include "support/fake_programs.h"
#include "support/media_fixtures.h"

using namespace pellorin;

// Finding the programs on folder trees made for each test.
class FfmpegDiscoveryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // Creates the folder and any missing parents under the test root, then returns its absolute
    // path, so expected and found paths compare as equal strings.
    QString folder(const QString& relative)
    {
        const QString path = m_dir->filePath(relative);
        QDir().mkpath(path);
        return QDir(path).absolutePath();
    }

    // QVERIFY returns only from this helper on failure: the failure is recorded, but the calling
    // test keeps running.
    static void touch(const QString& path) { QVERIFY(fixtures::writeFile(path)); }

    // Both programs (as empty files) in a folder below the test's root.
    QString pair(const QString& relative)
    {
        const QString dir = folder(relative);
        touch(QDir(dir).filePath(ffmpegFileName()));
        touch(QDir(dir).filePath(ffprobeFileName()));
        return dir;
    }

    // These build the exact paths the service is expected to report for a folder that holds the
    // programs.
    static QString ffmpegIn(const QString& dir) { return QDir(dir).filePath(ffmpegFileName()); }
    static QString ffprobeIn(const QString& dir) { return QDir(dir).filePath(ffprobeFileName()); }

    // Joins entries with the platform's PATH separator, which platformNames pins to ':'.
    static QString pathOf(const QStringList& folders) { return folders.join(pathListSeparator()); }

    // Empty texts mean no path was given. The lambda writes into the local optional by reference,
    // and qWaitFor keeps processing events so the callback can run. A timeout or an error outcome
    // calls qFatal, which ends the whole test binary rather than failing one slot, so an empty
    // FfmpegPaths always comes from an ok outcome.
    static FfmpegPaths discover(const ProgramSearchEnvironment& environment, const QString& ffmpegText = {},
                                const QString& ffprobeText = {})
    {
        std::optional<Outcome<FfmpegPaths>> result;
        QObject context;
        FfmpegService(environment).discover(ffmpegText, ffprobeText, &context, [&](const Outcome<FfmpegPaths>& r) {
            result = r;
        });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 30000)) qFatal("discovery did not end");
        if (!result->ok()) qFatal("discovery failed: %s", qPrintable(result->error()));
        return result->value();
    }

private slots:
    // QtTest calls init before every test slot. Resetting the pointer deletes the previous
    // QTemporaryDir, which removes its tree, so no files carry over between tests.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void givenPathsAreKeptAsTheyAre()
    {
        const QString a = pair("a");
        const QString b = pair("b");
        // The executable folder and PATH also hold both programs, so the result can only come from
        // the given texts.
        const ProgramSearchEnvironment environment{.executableDirectory = pair("exe"), .path = pair("path")};
        // The ffmpeg text carries surrounding spaces but is expected back trimmed, and the two
        // given files may sit in different folders.
        const FfmpegPaths found = discover(environment, "  " + ffmpegIn(a) + " ", ffprobeIn(b));
        QCOMPARE(found, FfmpegPaths(ffmpegIn(a), ffprobeIn(b)));
    }

    // When only one given path is valid, the other program is taken from that same folder before
    // any search folder is used, from either side.
    void validOnesFolderComesFirst()
    {
        const QString given = pair("given");
        const ProgramSearchEnvironment environment{.executableDirectory = pair("exe"), .path = pair("path")};
        QCOMPARE(discover(environment, ffmpegIn(given)), FfmpegPaths(ffmpegIn(given), ffprobeIn(given)));
        QCOMPARE(discover(environment, {}, ffprobeIn(given)), FfmpegPaths(ffmpegIn(given), ffprobeIn(given)));
        // A folder given instead of a file is not a valid path.
        QCOMPARE(discover(environment, given),
                 FfmpegPaths(ffmpegIn(environment.executableDirectory), ffprobeIn(environment.executableDirectory)));
    }

    void preferredFoldersInOrder()
    {
        // The executable folder itself holds nothing here, so the first case must come from its
        // bin subfolder.
        const QString exe = folder("exe");
        const ProgramSearchEnvironment environment{.executableDirectory = exe, .path = pair("path")};
        const QString bin = pair("exe/bin");
        QCOMPARE(discover(environment), FfmpegPaths(ffmpegIn(bin), ffprobeIn(bin)));
        // With both subfolders present, the ffmpeg subfolder wins over bin.
        const QString sub = pair("exe/ffmpeg");
        QCOMPARE(discover(environment), FfmpegPaths(ffmpegIn(sub), ffprobeIn(sub)));

        // Here the program is named like the subfolder, so the executable's
        // own folder is checked against "bin" alone.
        const QString exe2 = pair("exe2");
        pair("exe2/bin");
        // Only the executable folder is set, and its own programs win over those in bin.
        QCOMPARE(discover({.executableDirectory = exe2}), FfmpegPaths(ffmpegIn(exe2), ffprobeIn(exe2)));
    }

    void pathFoldersInOrder()
    {
        const QString onlyFfmpeg = folder("only-ffmpeg");
        touch(ffmpegIn(onlyFfmpeg));
        const QString first = pair("first");
        const QString second = pair("second");
        // The empty entry is skipped and the padded entry is trimmed. The folder holding only
        // ffmpeg is passed over because a later entry holds both programs. PATH is searched before
        // programFolders.
        const ProgramSearchEnvironment environment{
            .executableDirectory = folder("exe"),
            .path = pathOf({"", onlyFfmpeg, " " + first + " ", second}),
            .programFolders = {pair("programs")},
        };
        QCOMPARE(discover(environment), FfmpegPaths(ffmpegIn(first), ffprobeIn(first)));
    }

    void currentFolderIsNotSearched()
    {
        // Programs in the current folder, and in its "bin" and "ffmpeg"
        // subfolders (a second folder, as the program's name is taken).
        const QString withFiles = pair("cwd1");
        const QString withFolders = folder("cwd2");
        pair("cwd2/bin");
        pair("cwd2/ffmpeg");
        const QString previous = QDir::currentPath();
        for (const QString& cwd : {withFiles, withFolders}) {
            // The current folder is still the previous one if this fails, so the early return
            // leaves nothing to restore.
            QVERIFY(QDir::setCurrent(cwd));
            const ProgramSearchEnvironment environment{.executableDirectory = folder("exe"),
                                                       .path = pathOf({".", "bin", "ffmpeg"})};
            const FfmpegPaths found = discover(environment);
            // The current folder is restored before QCOMPARE because a failed QCOMPARE returns at
            // once and would leave later tests running in the wrong folder.
            QDir::setCurrent(previous);
            QCOMPARE(found, FfmpegPaths());
        }
    }

    void programFoldersAreWalked()
    {
        const QString emptyRoot = folder("root1");
        folder("root1/Vendor/Tools");
        const QString root = folder("root2");
        const QString deep = pair("root2/Vendor/Tools/FFmpeg-Full/bin");
        // The walk passes over an empty tree and a root that does not exist, then finds the
        // programs four levels down, in "root2/Vendor/Tools/FFmpeg-Full/bin".
        const ProgramSearchEnvironment environment{.executableDirectory = folder("exe"),
                                                   .path = folder("path"),
                                                   .programFolders = {emptyRoot, m_dir->filePath("missing"), root}};
        QCOMPARE(discover(environment), FfmpegPaths(ffmpegIn(deep), ffprobeIn(deep)));
    }

    // The rows fix which subfolders of a program folder are entered. The root and the first two
    // levels are entered whatever their names. From the third level on, a folder is entered only
    // if its name contains "ffmpeg" in any letter case, equals "bin" in any letter case, or
    // matches the row with the dotted name. The search goes at most five levels below the root.
    void walkNameRule_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("found");
        QTest::newRow("root itself") << "" << true;
        QTest::newRow("one level, any name") << "Anything" << true;
        QTest::newRow("two levels, any name") << "Vendor/Tools" << true;
        QTest::newRow("three levels, FFmpeg in any case") << "Vendor/Tools/MyFFMPEG" << true;
        QTest::newRow("three levels, bin") << "Vendor/Tools/bin" << true;
        QTest::newRow("three levels, BIN") << "Vendor/Tools/BIN" << true;
        QTest::newRow("three levels, bin in a longer name") << "Vendor/Tools/binaries" << false;
        QTest::newRow("three levels, gyan build") << "Vendor/Tools/Gyan.Builds" << true;
        QTest::newRow("three levels, other name") << "Vendor/Tools/Video" << false;
        QTest::newRow("below a folder not entered") << "Vendor/Tools/Video/ffmpeg" << false;
        QTest::newRow("five levels of matching names") << "a/b/ffmpeg/ffmpeg/ffmpeg" << true;
        QTest::newRow("six levels are not listed") << "a/b/ffmpeg/ffmpeg/ffmpeg/ffmpeg" << false;
    }
    void walkNameRule()
    {
        QFETCH(QString, relative);
        QFETCH(bool, found);
        const QString root = folder("root");
        // For the "root itself" row this is "root/", so the programs sit directly in the root.
        const QString target = pair("root/" + relative);
        // No PATH text is set, so only the walk can find the programs.
        const ProgramSearchEnvironment environment{.executableDirectory = folder("exe"), .programFolders = {root}};
        const FfmpegPaths expected = found ? FfmpegPaths(ffmpegIn(target), ffprobeIn(target)) : FfmpegPaths();
        QCOMPARE(discover(environment), expected);
    }

    void walkDoesNotFollowLinks()
    {
        const QString outside = pair("outside");
        const QString root = folder("root");
        // On this platform QFile::link makes a symbolic link, so the programs can be reached only
        // through the link, and the walk must not follow it.
        QVERIFY(QFile::link(outside, root + "/linked"));
        const ProgramSearchEnvironment environment{.executableDirectory = folder("exe"), .programFolders = {root}};
        QCOMPARE(discover(environment), FfmpegPaths());
    }

    void fallbackPerSide()
    {
        const QString ffmpegOnly = folder("a");
        touch(ffmpegIn(ffmpegOnly));
        const QString ffprobeOnly = folder("b");
        touch(ffprobeIn(ffprobeOnly));
        const QString exe = folder("exe");
        ProgramSearchEnvironment environment{.executableDirectory = exe, .path = pathOf({ffmpegOnly, ffprobeOnly})};
        // No folder holds both programs, so each one comes from the first PATH entry that holds
        // it.
        QCOMPARE(discover(environment), FfmpegPaths(ffmpegIn(ffmpegOnly), ffprobeIn(ffprobeOnly)));

        // A valid given path stays; only the other side is looked for.
        const QString given = folder("given");
        touch(ffmpegIn(given));
        QCOMPARE(discover(environment, ffmpegIn(given)), FfmpegPaths(ffmpegIn(given), ffprobeIn(ffprobeOnly)));

        // The preferred folders come before PATH in the fallback too.
        touch(ffprobeIn(exe + "/bin"));
        // With a ffprobe now in the executable's bin folder, it wins over the PATH entry even in
        // the per-side fallback.
        QCOMPARE(discover(environment, ffmpegIn(given)), FfmpegPaths(ffmpegIn(given), ffprobeIn(exe + "/bin")));
    }

    void nothingAnywhere()
    {
        const ProgramSearchEnvironment environment{.executableDirectory = folder("exe"),
                                                   .path = folder("path"),
                                                   .programFolders = {folder("programs")}};
        // A given path to a missing file and a blank text are both ignored. With every folder
        // empty the outcome is still ok and holds empty paths, since the helper would otherwise
        // abort.
        QCOMPARE(discover(environment, m_dir->filePath("missing/ffmpeg"), "  "), FfmpegPaths());
    }

    // Pins the Unix values: program names with no suffix, ':' as the separator, and a system
    // environment built from the application folder and PATH with no program folders.
    void platformNames()
    {
        QCOMPARE(ffmpegFileName(), QStringLiteral("ffmpeg"));
        QCOMPARE(ffprobeFileName(), QStringLiteral("ffprobe"));
        QCOMPARE(pathListSeparator(), QChar(':'));
        const ProgramSearchEnvironment system = ProgramSearchEnvironment::system();
        QCOMPARE(system.executableDirectory, QCoreApplication::applicationDirPath());
        QCOMPARE(system.path, qEnvironmentVariable("PATH"));
        QVERIFY(system.programFolders.isEmpty());
    }

    // Needs the real programs that the fixtures locate in /usr/bin. The default-constructed
    // service must find the same two paths. QTRY_VERIFY_WITH_TIMEOUT fails only this slot if the
    // 30 s wait runs out.
    void systemEnvironmentFindsDebiansPrograms()
    {
        const QString ffmpeg = fixtures::ffmpeg();
        const QString ffprobe = fixtures::ffprobe();
        QVERIFY(!ffmpeg.isEmpty() && !ffprobe.isEmpty());
        std::optional<Outcome<FfmpegPaths>> result;
        QObject context;
        FfmpegService().discover({}, {}, &context, [&](const Outcome<FfmpegPaths>& r) { result = r; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 30000);
        QVERIFY(result->ok());
        QCOMPARE(result->value(), FfmpegPaths(ffmpeg, ffprobe));
        QCOMPARE(ffmpeg, QStringLiteral("/usr/bin/ffmpeg"));
        QCOMPARE(ffprobe, QStringLiteral("/usr/bin/ffprobe"));
    }
};

// The GUI-less main creates a QCoreApplication, which the event loop and applicationDirPath need.
// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(FfmpegDiscoveryTest)
#include "test_ffmpeg_discovery.moc"
