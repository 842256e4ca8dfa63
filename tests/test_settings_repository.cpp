/*
 * Tests SettingsRepository, which stores AppSettings as one compact JSON text under a key of a
 * SettingsStore and also reads and writes project files. Its calls either return a QFuture of an
 * Outcome or deliver the Outcome to a callback on a context object. The anonymous-namespace
 * helpers block on futures, read stored text, build a one-clip project and read or write raw file
 * bytes. The cases cover the ini store under XDG_CONFIG_HOME and defaults on empty input. They
 * also cover setting unreadable documents aside under a second key, delivery in call order, and
 * destruction waiting for queued saves. Failure cases check that earlier data is left untouched.
 * initTestCase must run first because it redirects the config folder.
 */
#include <QtTest>

#include <QSettings>

#include "services/settings_repository.h"
#include "support/deep_json.h"
#include "support/locked_folder.h"
#include "support/memory_settings_store.h"
#include "support/quiet_wait.h"

using namespace pellorin;
using namespace std::chrono_literals;

namespace {

// Blocks the test thread until the repository's work finishes, then returns its Outcome.
template <typename T>
Outcome<T> wait(QFuture<Outcome<T>> future)
{
    future.waitForFinished();
    return future.result();
}

QString storedText(SettingsStore& store, const QString& key = SettingsRepository::settingsKey)
{
    return store.read(key).value_or(QStringLiteral("<none>"));
}

ClipProject smallProject(const QString& input)
{
    // The status is failed and there is a message, so the round-trip test can check that loading
    // resets them to idle and empty.
    const ClipItem clip({.id = QStringLiteral("42"),
                         .start = 0ms,
                         .end = 1500ms,
                         .name = QStringLiteral("first"),
                         .status = ClipStatus::failed,
                         .message = QStringLiteral("boom")});
    return ClipProject({.inputPath = input, .outputFolder = QStringLiteral("/out"), .clips = {clip}});
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // Returns a marker instead of empty bytes when the file cannot be opened, so a missing file
    // never compares equal to an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failing QVERIFY here returns only from this helper, not from the calling test.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace

class SettingsRepositoryTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

private slots:
    void initTestCase()
    {
        // The user store lives under XDG_CONFIG_HOME; keep it out of the
        // real home folder.
        QVERIFY(m_config.isValid());
        // This must be set before any repository or IniSettingsStore is built, because the tests
        // expect the ini file under this folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }

    void userStoreIsTheIniFileUnderTheConfigFolder()
    {
        {
            // The scope ends the repository before the file is inspected.
            SettingsRepository repository;
            QVERIFY(wait(repository.saveSettings(AppSettings::defaults().copyWith({.volume = 12}))).ok());
        }
        const QString path = m_config.filePath(QStringLiteral("Pellorin/Pellorin.ini"));
        QCOMPARE(IniSettingsStore().filePath(), path);
        QVERIFY(QFileInfo::exists(path));
        QSettings ini(path, QSettings::IniFormat);
        const QString text = ini.value(QStringLiteral("pellorin_settings")).toString();
        // The settings are stored as a single line of compact JSON whose first key is ffmpegPath,
        // readable back through plain QSettings.
        QVERIFY(text.startsWith(QLatin1String("{\"ffmpegPath\":\"\",")));
        QVERIFY(!text.contains(QLatin1Char('\n')));
        QCOMPARE(json::parse(text)["volume"].get<double>(), 12.0);

        // A fresh repository on the default store reads back what the first one saved.
        SettingsRepository again;
        QCOMPARE(wait(again.loadSettings()).value().volume(), 12.0);
    }

    void storeKeepsAnyTextIntact()
    {
        TemporarySettingsStore store;
        // The values hold characters that mean something in ini files or JSON: backslashes,
        // commas, equals signs, semicolons, section brackets, a hash, quotes, non-ASCII text and a
        // leading space.
        Json doc = Json::object();
        doc["a"] = "C:\\Program Files\\ffmpeg, 7\\bin";
        doc["b"] = "x=y; z [General] #hash";
        doc["c"] = "\u00dcn\u00ef \u2603 \"q\"";
        doc["d"] = Json::array({1, 2});
        doc["e"] = " lead";
        const QString text = json::dumpCompact(doc);
        store.write(QStringLiteral("k"), text);
        QCOMPARE(store.read(QStringLiteral("k")).value(), text);
        // A key that was never written reads as an empty optional.
        QVERIFY(!store.read(QStringLiteral("missing")));
        TemporarySettingsStore other;
        // Each temporary store gets its own file.
        QVERIFY(other.filePath() != store.filePath());
    }

    void nothingStoredGivesDefaults_data()
    {
        QTest::addColumn<bool>("storeEmptyText");
        QTest::newRow("no value") << false;
        QTest::newRow("empty text") << true;
    }
    void nothingStoredGivesDefaults()
    {
        QFETCH(bool, storeEmptyText);
        auto store = std::make_shared<TemporarySettingsStore>();
        // The "empty text" row stores an empty string; both rows must load the defaults.
        if (storeEmptyText) store->write(SettingsRepository::settingsKey, QString());
        SettingsRepository repository(store);
        const auto outcome = wait(repository.loadSettings());
        QVERIFY(outcome.ok());
        QVERIFY(outcome.value() == AppSettings::defaults());
        // Nothing is written back.
        QCOMPARE(storedText(*store), storeEmptyText ? QString() : QStringLiteral("<none>"));
        QVERIFY(!store->read(SettingsRepository::unreadableSettingsKey));
    }

    void unreadableDocumentIsKeptAside_data()
    {
        QTest::addColumn<QString>("text");
        // Blank text, each non-object JSON value, truncated text and an object whose field has the
        // wrong type are all unreadable.
        QTest::newRow("blanks") << QStringLiteral("   ");
        QTest::newRow("null") << QStringLiteral("null");
        QTest::newRow("array") << QStringLiteral("[]");
        QTest::newRow("number") << QStringLiteral("42");
        QTest::newRow("string") << QStringLiteral("\"settings\"");
        QTest::newRow("true") << QStringLiteral("true");
        QTest::newRow("truncated") << QStringLiteral("{\"ffmpegPath\": \"/usr/bin/ff");
        QTest::newRow("wrong type") << QStringLiteral("{\"ffmpegPath\": 5, \"volume\": 20}");
    }
    void unreadableDocumentIsKeptAside()
    {
        QFETCH(QString, text);
        auto store = std::make_shared<TemporarySettingsStore>();
        store->write(SettingsRepository::settingsKey, text);
        SettingsRepository repository(store);

        const auto outcome = wait(repository.loadSettings());
        // The load fails with a message, and the text is then found both under the main key and
        // under the unreadable key.
        QVERIFY(!outcome.ok());
        QVERIFY(!outcome.error().isEmpty());
        QCOMPARE(storedText(*store), text);
        QCOMPARE(storedText(*store, SettingsRepository::unreadableSettingsKey), text);

        // Start-up goes on with the defaults and saves them; the unreadable
        // document stays where it was put.
        QVERIFY(wait(repository.saveSettings(AppSettings::defaults())).ok());
        QCOMPARE(storedText(*store, SettingsRepository::unreadableSettingsKey), text);
        QVERIFY(wait(repository.loadSettings()).value() == AppSettings::defaults());
    }

    // A document nested deeper than any real one fails like any unreadable
    // document, and is kept aside.
    void deepDocumentsFailToLoad_data() { fixtures::addDeepDocumentRows(); }
    void deepDocumentsFailToLoad()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, readable);
        const QString text = QString::fromUtf8(document);
        // The memory store starts out holding the document under the settings key.
        auto store = std::make_shared<fixtures::MemorySettingsStore>(text);
        SettingsRepository repository(store);
        const auto outcome = wait(repository.loadSettings());
        if (readable) {
            // A readable row may still fail for other reasons, but never with the depth message.
            QVERIFY(outcome.ok() || !outcome.error().contains(QLatin1String("nested too deeply")));
            return;
        }
        QVERIFY(!outcome.ok());
        QCOMPARE(outcome.error(), QStringLiteral("Invalid JSON: nested too deeply"));
        QCOMPARE(storedText(*store), text);
        QCOMPARE(storedText(*store, SettingsRepository::unreadableSettingsKey), text);
        // The static parser reports the same document by throwing ModelError instead of returning
        // an Outcome.
        QVERIFY_THROWS_EXCEPTION(ModelError, SettingsRepository::parseSettingsDocument(text));
    }

    void deepProjectFilesFail_data() { fixtures::addDeepDocumentRows(); }
    void deepProjectFilesFail()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, readable);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("deep.pellorin.json"));
        writeBytes(path, document);
        SettingsRepository repository(std::make_shared<TemporarySettingsStore>());
        const auto outcome = wait(repository.loadProject(path));
        // The project reader ignores the keys of these documents.
        QCOMPARE(outcome.ok(), readable);
        if (!readable) QCOMPARE(outcome.error(), QStringLiteral("Invalid JSON: nested too deeply"));
    }

    void unknownKeysAreDroppedBySave()
    {
        auto store = std::make_shared<TemporarySettingsStore>();
        // futureKey is a key that AppSettings does not know.
        store->write(SettingsRepository::settingsKey, QStringLiteral(R"({"volume": 30, "futureKey": {"a": 1}})"));
        SettingsRepository repository(store);
        const auto loaded = wait(repository.loadSettings());
        QVERIFY(loaded.ok());
        QCOMPARE(loaded.value().volume(), 30.0);
        QVERIFY(wait(repository.saveSettings(loaded.value())).ok());
        const Json saved = json::parse(storedText(*store));
        QVERIFY(!saved.contains("futureKey"));
        // The saved document has exactly 27 top-level keys and matches the loaded settings' own
        // JSON, so the unknown key is gone.
        QCOMPARE(saved.size(), std::size_t(27));
        QCOMPARE(json::dumpCompact(saved), json::dumpCompact(loaded.value().toJson()));
    }

    void savedSettingsLoadEqual()
    {
        auto store = std::make_shared<TemporarySettingsStore>();
        SettingsRepository repository(store);
        // The values include a path with a comma and quotes, non-default nested export settings, a
        // window placement and a non-ASCII file name.
        const AppSettings settings = AppSettings::defaults().copyWith({
            .ffmpegPath = QStringLiteral("/opt/ff, \"7\"/ffmpeg"),
            .exportSettings = ExportSettings::defaults().copyWith({.container = OutputContainer::mkv}),
            .thumbnailPreviewCount = 30,
            .themeChoice = AppThemeChoice::duskLight,
            .windowPlacement = WindowPlacement({.left = 5, .top = 6, .width = 700, .height = 500, .maximized = true}),
            .clipSettingsDialogHeight = 420,
            .recentMediaFiles = QList<QString>{QStringLiteral("/v/ä b.mkv")},
        });
        QVERIFY(wait(repository.saveSettings(settings)).ok());
        QVERIFY(wait(repository.loadSettings()).value() == settings);
    }

    void savesLandInCallOrder()
    {
        auto store = std::make_shared<TemporarySettingsStore>();
        SettingsRepository repository(store);
        QObject context;
        QList<int> completed;
        // Forty saves, each with its own volume; each callback records its index so the completion
        // order can be checked.
        for (int i = 0; i < 40; ++i) {
            repository.saveSettings(AppSettings::defaults().copyWith({.volume = double(i)}), &context,
                                    [&completed, i](const Outcome<void>& outcome) {
                                        QVERIFY(outcome.ok());
                                        completed.append(i);
                                    });
        }
        // A load queued behind the saves sees the last of them.
        std::optional<double> loadedVolume;
        // The callback must run on the context's thread, not on the repository's worker.
        repository.loadSettings(&context, [&](const Outcome<AppSettings>& outcome) {
            QCOMPARE(QThread::currentThread(), context.thread());
            loadedVolume = outcome.value().volume();
        });
        // QTRY_VERIFY runs the event loop, which is what delivers the queued callbacks.
        QTRY_VERIFY(loadedVolume.has_value());
        QCOMPARE(*loadedVolume, 39.0);
        QList<int> expected;
        for (int i = 0; i < 40; ++i) expected.append(i);
        // Completions arrive in exactly the order the calls were made.
        QCOMPARE(completed, expected);
    }

    void nothingIsDeliveredToADestroyedContext()
    {
        auto store = std::make_shared<TemporarySettingsStore>();
        SettingsRepository repository(store);
        bool called = false;
        auto* context = new QObject;
        auto future = repository.saveSettings(AppSettings::defaults(), context,
                                              [&called](const Outcome<void>&) { called = true; });
        // The context is deleted before its completion can be delivered.
        delete context;
        future.waitForFinished();
        // called must stay false through the wait, even though the work itself finished.
        EXPECT_NOTHING_FOR(50, called, "a destroyed context gets no completion");
        QVERIFY(future.result().ok());  // the save itself still landed
        QVERIFY(store->read(SettingsRepository::settingsKey).has_value());
    }

    void destructionWaitsForQueuedSaves()
    {
        auto store = std::make_shared<TemporarySettingsStore>();
        {
            SettingsRepository repository(store);
            for (int i = 0; i < 20; ++i)
                repository.saveSettings(AppSettings::defaults().copyWith({.volume = double(i)}));
        }
        QCOMPARE(json::parse(storedText(*store))["volume"].get<double>(), 19.0);
    }

    void failedSettingsSaveKeepsThePreviousValue()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Pellorin.ini"));
        // A real ini store on a temporary path, so that folder permissions decide whether the
        // write succeeds.
        auto store = std::make_shared<IniSettingsStore>(path);
        SettingsRepository repository(store);
        QVERIFY(wait(repository.saveSettings(AppSettings::defaults().copyWith({.volume = 1}))).ok());
        const QByteArray before = fileBytes(path);

        // LockedFolder makes the folder unwritable while it is in scope; the test is skipped where
        // that cannot be done.
        fixtures::LockedFolder lock(dir.path());
        if (!lock.locked()) QSKIP("cannot make a folder unwritable here");
        const auto outcome = wait(repository.saveSettings(AppSettings::defaults().copyWith({.volume = 2})));
        QVERIFY(!outcome.ok());
        // The error names the ini file's path.
        QVERIFY2(outcome.error().contains(path), qPrintable(outcome.error()));
        QCOMPARE(fileBytes(path), before);
        const auto reloaded = wait(repository.loadSettings());
        QVERIFY2(reloaded.ok(), qPrintable(reloaded.error()));
        QCOMPARE(reloaded.value().volume(), 1.0);
    }

    void projectFilesRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("trip.pellorin.json"));
        SettingsRepository repository(std::make_shared<TemporarySettingsStore>());
        const ClipProject project = smallProject(QStringLiteral("/media/trip.mkv"));
        QObject context;
        std::optional<Outcome<void>> saved;
        // The save and the load are queued back to back without waiting; the load still sees the
        // saved file because the calls run in order.
        repository.saveProject(path, project, &context, [&](const Outcome<void>& o) { saved = o; });
        std::optional<Outcome<ClipProject>> loaded;
        repository.loadProject(path, &context, [&](const Outcome<ClipProject>& o) { loaded = o; });
        QTRY_VERIFY(loaded.has_value());
        QVERIFY(saved && saved->ok());
        QVERIFY2(loaded->ok(), qPrintable(loaded->error()));
        // A clip's status and message are not kept in the file: they come back as idle and empty.
        QCOMPARE(loaded->value().clips().first().status(), ClipStatus::idle);
        QCOMPARE(loaded->value().clips().first().message(), QString());
        const ClipItem fresh = project.clips().first().copyWith({.status = ClipStatus::idle, .message = QString()});
        QVERIFY(loaded->value() ==
                ClipProject({.inputPath = project.inputPath(), .outputFolder = project.outputFolder(), .clips = {fresh}}));
        // The file holds exactly the bytes that the static projectFileText produces.
        QCOMPARE(fileBytes(path), SettingsRepository::projectFileText(project));

        // Saving again replaces the file whole and leaves nothing beside it.
        const ClipProject other = smallProject(QStringLiteral("/media/other.mkv"));
        QVERIFY(wait(repository.saveProject(path, other)).ok());
        QCOMPARE(fileBytes(path), SettingsRepository::projectFileText(other));
        // Only the project file is left in the folder, including hidden files, so no temporary
        // file remains beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("trip.pellorin.json")});
    }

    void failedProjectSaveKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("keep.pellorin.json"));
        SettingsRepository repository(std::make_shared<TemporarySettingsStore>());
        QVERIFY(wait(repository.saveProject(path, smallProject(QStringLiteral("/media/a.mkv")))).ok());
        const QByteArray before = fileBytes(path);

        fixtures::LockedFolder lock(dir.path());
        if (!lock.locked()) QSKIP("cannot make a folder unwritable here");
        const auto outcome = wait(repository.saveProject(path, smallProject(QStringLiteral("/media/b.mkv"))));
        QVERIFY(!outcome.ok());
        // The error starts with the write-failure prefix; the old file stays byte for byte and
        // nothing else appears in the folder.
        QVERIFY(outcome.error().startsWith(QLatin1String("The project file could not be written: ")));
        QCOMPARE(fileBytes(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("keep.pellorin.json")});
    }

    void projectSaveIntoAMissingFolderFails()
    {
        QTemporaryDir dir;
        SettingsRepository repository(std::make_shared<TemporarySettingsStore>());
        const auto outcome = wait(repository.saveProject(dir.filePath(QStringLiteral("no/such/x.pellorin.json")),
                                                         smallProject(QStringLiteral("/a.mkv"))));
        QVERIFY(!outcome.ok());
        // The save does not create the missing parent folders.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("no"))));
    }

    void unreadableProjectFilesFail_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        // Each row pairs a broken file with a fragment that the error message must contain.
        QTest::newRow("not UTF-8") << QByteArray("{\"inputPath\": \"caf\xe9\"}")
                                   << QStringLiteral("The project file is not valid UTF-8 text.");
        QTest::newRow("not JSON") << QByteArray("{\"inputPath\": ") << QStringLiteral("Invalid JSON");
        QTest::newRow("array") << QByteArray("[{}]") << QStringLiteral("The project file does not hold a JSON object.");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("Invalid JSON");
        // A field of the wrong type is named in the error.
        QTest::newRow("wrong type") << QByteArray(R"({"clips": "none"})") << QStringLiteral("\"clips\"");
    }
    void unreadableProjectFilesFail()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.pellorin.json"));
        writeBytes(path, bytes);
        SettingsRepository repository(std::make_shared<TemporarySettingsStore>());
        const auto outcome = wait(repository.loadProject(path));
        QVERIFY(!outcome.ok());
        QVERIFY2(outcome.error().contains(error), qPrintable(outcome.error()));
    }

    void missingOrFolderProjectFails()
    {
        QTemporaryDir dir;
        SettingsRepository repository(std::make_shared<TemporarySettingsStore>());
        const auto missing = wait(repository.loadProject(dir.filePath(QStringLiteral("gone.pellorin.json"))));
        QVERIFY(!missing.ok());
        // A missing file gives a "could not be" message; a folder path in place of a file also
        // fails.
        QVERIFY2(missing.error().startsWith(QLatin1String("The project file could not be")), qPrintable(missing.error()));
        const auto folder = wait(repository.loadProject(dir.path()));
        QVERIFY(!folder.ok());
    }
};

QTEST_GUILESS_MAIN(SettingsRepositoryTest)
#include "test_settings_repository.moc"
