/*
 * Checks the helpers used when saving a project: how a chosen save path is given its extension,
 * which folder the save dialog opens in, what file name is suggested from a media path, and which
 * path strings LocalPath accepts. The savePath and pathForm cases take their inputs from data rows
 * through QFETCH. initialDirectory builds real folders inside a QTemporaryDir, because the helper
 * looks at the file system.
 */
#include <QtTest>

#include <QDir>
#include <QTemporaryDir>

#include "app/media/project_logic.h"
#include "models/local_path.h"

using namespace pellorin;

// Registers std::optional<QString> with Qt's meta-type system so the test can use it as a value
// type.
Q_DECLARE_METATYPE(std::optional<QString>)

class ProjectLogicTest : public QObject {
    Q_OBJECT
private slots:
    void savePath_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("target");
        // Only the last suffix counts. A path ending in ".json", in any case, is kept as it is.
        // Any other path gets ".pellorin.json" appended, so "clips.txt" becomes
        // "clips.txt.pellorin.json".
        QTest::newRow("bare name") << "/p/clips"
                                   << "/p/clips.pellorin.json";
        QTest::newRow("json kept") << "/p/clips.json"
                                   << "/p/clips.json";
        QTest::newRow("upper-case json kept") << "/p/CLIPS.JSON"
                                              << "/p/CLIPS.JSON";
        QTest::newRow("project name kept") << "/p/clips.pellorin.json"
                                           << "/p/clips.pellorin.json";
        QTest::newRow("other extension") << "/p/clips.txt"
                                         << "/p/clips.txt.pellorin.json";
        // Blanks are trimmed before the suffix test, so "  /p/clips  " ends up as
        // "/p/clips.pellorin.json" with no blanks left.
        QTest::newRow("blanks trimmed first") << "  /p/clips  "
                                              << "/p/clips.pellorin.json";
        QTest::newRow("blanks around json") << " /p/clips.json "
                                            << "/p/clips.json";
        // ".json" in the middle of the name does not count, because the name ends in ".bak".
        QTest::newRow("json inside the name") << "/p/clips.json.bak"
                                              << "/p/clips.json.bak.pellorin.json";
    }

    void savePath()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, target);
        QCOMPARE(normalizeProjectSavePath(chosen), target);
    }

    void initialDirectory()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath("out");
        const QString media = dir.filePath("media");
        QVERIFY(QDir().mkpath(out));
        QVERIFY(QDir().mkpath(media));
        const QString input = media + "/movie.mp4";
        // An existing output folder comes first. When it is empty, missing, or a plain file, the
        // input's own folder is used instead.
        QCOMPARE(projectSaveInitialDirectory(out, input), std::optional<QString>(out));
        QCOMPARE(projectSaveInitialDirectory(QString(), input), std::optional<QString>(media));
        QCOMPARE(projectSaveInitialDirectory(dir.filePath("gone"), input), std::optional<QString>(media));
        // Neither folder exists, so no starting folder is offered at all.
        QCOMPARE(projectSaveInitialDirectory(dir.filePath("gone"), dir.filePath("gone/movie.mp4")), std::nullopt);
        QCOMPARE(projectSaveInitialDirectory(QString(), QString()), std::nullopt);
        // A file is no folder.
        QFile file(dir.filePath("file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(projectSaveInitialDirectory(dir.filePath("file"), input), std::optional<QString>(media));
    }

    void suggestedName()
    {
        QCOMPARE(suggestedProjectFileName("/m/movie.mp4"), "movie.pellorin.json");
        // Only the last extension is dropped, so "clip.final.mkv" keeps "clip.final".
        QCOMPARE(suggestedProjectFileName("/m/clip.final.mkv"), "clip.final.pellorin.json");
        // The expected "a_b" shows that ? and * do not carry over into the suggested name.
        QCOMPARE(suggestedProjectFileName("/m/a?b*.mov"), "a_b.pellorin.json");
    }

    void pathForm_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("absolute") << "/media/movie.mp4" << true;
        // A colon after the leading slash is allowed. Every rejected row either has a scheme or
        // protocol prefix, is relative, looks like an option, or is empty.
        QTest::newRow("colon later in the path") << "/media/a:b.mp4" << true;
        QTest::newRow("root") << "/" << true;
        QTest::newRow("av protocol") << "av://lavfi:sine" << false;
        QTest::newRow("http") << "http://example.com/a.mp4" << false;
        QTest::newRow("file URL") << "file:///media/a.mp4" << false;
        QTest::newRow("lavfi") << "lavfi:testsrc2" << false;
        QTest::newRow("relative") << "media/movie.mp4" << false;
        QTest::newRow("dot relative") << "./movie.mp4" << false;
        QTest::newRow("option-like") << "-version" << false;
        QTest::newRow("empty") << "" << false;
    }

    void pathForm()
    {
        QFETCH(QString, path);
        QFETCH(bool, accepted);
        QCOMPARE(LocalPath::from(path).has_value(), accepted);
    }
};

QTEST_GUILESS_MAIN(ProjectLogicTest)
#include "test_project_logic.moc"
