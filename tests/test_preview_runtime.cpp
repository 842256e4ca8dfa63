/*
 * Checks how the preview runtime finds its one required library, libmpv.so.2: first in the install
 * directory, then in the listed library folders, and not in the current directory. Most tests
 * build throwaway folders under a fresh temporary directory and pass them as explicit Locations.
 * The first test uses the default locations and needs the library present on the machine.
 */
#include <QtTest>

#include "platform/file_checks.h"
#include "services/preview_runtime.h"
#include "support/fake_programs.h"

using namespace pellorin;

class PreviewRuntimeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // Creates the named subfolder, nested paths included, under the current test's temporary
    // directory and returns its path.
    QString folder(const QString& name)
    {
        const QString path = m_dir->filePath(name);
        QDir().mkpath(path);
        return path;
    }

    static void touch(const QString& path) { QVERIFY(fixtures::writeFile(path)); }

    static QString library() { return PreviewRuntime::requiredFiles().first(); }

private slots:
    // Qt runs init before each test slot, so every test gets an empty temporary directory, and
    // replacing the pointer deletes the previous one.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void findsTheSystemLibrary()
    {
        QCOMPARE(PreviewRuntime::requiredFiles(), QStringList{"libmpv.so.2"});
        QCOMPARE(PreviewRuntime::installDirectory(), QCoreApplication::applicationDirPath());
        QVERIFY(PreviewRuntime::missingFiles().isEmpty());
        QVERIFY(PreviewRuntime::isAvailable());
        const QString path = PreviewRuntime::libraryPath();
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("libmpv.so.2"));
        QVERIFY(QFileInfo(path).isAbsolute());
    }

    void missingWhereNoneLies()
    {
        const PreviewRuntime::Locations empty{.installDirectory = folder("install"), .libraryFolders = {folder("lib")}};
        QCOMPARE(PreviewRuntime::missingFiles(empty), QStringList{library()});
        QVERIFY(!PreviewRuntime::isAvailable(empty));
        QCOMPARE(PreviewRuntime::libraryPath(empty), QString());
    }

    void aFolderIsNotTheFile()
    {
        const QString install = folder("install");
        // A directory named like the library must not count as the file.
        folder("install/" + library());
        const PreviewRuntime::Locations locations{.installDirectory = install};
        QCOMPARE(PreviewRuntime::missingFiles(locations), QStringList{library()});
    }

    void besideTheExecutableComesFirst()
    {
        const QString install = folder("install");
        const QString lib = folder("lib");
        touch(lib + "/" + library());
        const PreviewRuntime::Locations locations{.installDirectory = install, .libraryFolders = {lib}};
        // While only the library folder holds the file, that copy is found. Once the install
        // directory holds one too, the install directory's copy takes priority.
        QCOMPARE(PreviewRuntime::libraryPath(locations), lib + "/" + library());
        touch(install + "/" + library());
        QCOMPARE(PreviewRuntime::libraryPath(locations), install + "/" + library());
        QVERIFY(PreviewRuntime::isAvailable(locations));
    }

    void currentFolderPlaysNoPart()
    {
        const QString cwd = folder("cwd");
        touch(cwd + "/" + library());
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(cwd));
        const QStringList missing = PreviewRuntime::missingFiles({.installDirectory = "", .libraryFolders = {}});
        const QStringList missingInOther = PreviewRuntime::missingFiles({.installDirectory = folder("install")});
        // The working directory is restored before comparing, since a failing QCOMPARE returns
        // from the slot at once.
        QDir::setCurrent(previous);
        QCOMPARE(missing, QStringList{library()});
        QCOMPARE(missingInOther, QStringList{library()});
    }

    void unanswerableCheckFails()
    {
        // A link that points at itself cannot be resolved.
        const QString install = folder("install");
        QVERIFY(QFile::link(install + "/" + library(), install + "/" + library()));
        try {
            // The check must throw FileCheckError rather than report the file as present or
            // missing. Reaching QFAIL means no exception came.
            PreviewRuntime::missingFiles({.installDirectory = install});
            QFAIL("no error");
        } catch (const FileCheckError& error) {
            QVERIFY(error.message().startsWith("Cannot check existence of file"));
            QVERIFY(error.message().contains(install + "/" + library()));
        }
    }
};

QTEST_GUILESS_MAIN(PreviewRuntimeTest)
#include "test_preview_runtime.moc"
