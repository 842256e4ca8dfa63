/*
 * Tests the per-user working folder: its path is `pellorin-<uid>` under a given base (the system
 * temp folder by default), and ensureWorkingFolderRoot creates it with mode 0700, narrows a looser
 * mode, and refuses a link, a plain file or a folder owned by someone else by throwing
 * WorkingFolderError. The error message must name both the folder and the reason. Each test runs
 * against a fresh temporary base folder made in init().
 */
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/working_folder.h"

using namespace pellorin;

namespace {

// Uses lstat, so a link reports its own mode rather than its target's; the mask keeps permission,
// setuid, setgid and sticky bits; -1 means the path could not be read.
int modeOf(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    return int(info.st_mode & 07777);
}

}  // namespace

class WorkingFolderTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_temp;

    // Passes only if the call throws WorkingFolderError with a message containing both the folder
    // path and `reason`; a normal return fails the test.
    void expectRefused(const QString& reason)
    {
        try {
            ensureWorkingFolderRoot(m_temp->path());
            QFAIL("the folder was accepted");
        } catch (const WorkingFolderError& error) {
            QVERIFY2(error.message().contains(workingFolderRoot(m_temp->path())), qPrintable(error.message()));
            QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
        }
    }

private slots:
    // Runs before every test; replacing the pointer deletes the previous temporary folder and
    // everything in it.
    void init() { m_temp = std::make_unique<QTemporaryDir>(); }

    void pathIsPerUser()
    {
        QCOMPARE(workingFolderRoot("/tmp"), QStringLiteral("/tmp/pellorin-%1").arg(::getuid()));
        QCOMPARE(workingFolderRoot(), QDir(QDir::tempPath()).filePath(QStringLiteral("pellorin-%1").arg(::getuid())));
    }

    void madePrivate()
    {
        const QString root = ensureWorkingFolderRoot(m_temp->path());
        QCOMPARE(root, workingFolderRoot(m_temp->path()));
        QVERIFY(QFileInfo(root).isDir());
        QCOMPARE(modeOf(root), 0700);
        // A second call accepts the folder it made.
        QCOMPARE(ensureWorkingFolderRoot(m_temp->path()), root);
    }

    void openModeIsTightened()
    {
        const QString root = workingFolderRoot(m_temp->path());
        QVERIFY(QDir().mkdir(root));
        // Opens the folder fully so the call below has to narrow it to 0700.
        QVERIFY(::chmod(QFile::encodeName(root).constData(), 0777) == 0);
        ensureWorkingFolderRoot(m_temp->path());
        QCOMPARE(modeOf(root), 0700);
    }

    void linkIsRefused()
    {
        const QString elsewhere = m_temp->filePath("elsewhere");
        QVERIFY(QDir().mkdir(elsewhere));
        QVERIFY(::chmod(QFile::encodeName(elsewhere).constData(), 0755) == 0);
        // The working-folder path is made a link to a real folder with mode 0755.
        QVERIFY(QFile::link(elsewhere, workingFolderRoot(m_temp->path())));
        expectRefused("it is a link");
        QCOMPARE(modeOf(elsewhere), 0755);  // the link's target was not touched
    }

    void fileIsRefused()
    {
        QFile file(workingFolderRoot(m_temp->path()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        expectRefused("it is not a folder");
    }

    void otherOwnerIsRefused()
    {
        // Handing the folder to an owner other than the current user needs chown rights, so the
        // test is skipped for a normal user.
        if (::getuid() != 0) QSKIP("needs root to give the folder away");
        const QString root = workingFolderRoot(m_temp->path());
        QVERIFY(QDir().mkdir(root));
        QVERIFY(::chown(QFile::encodeName(root).constData(), 65534, 65534) == 0);
        expectRefused("it belongs to another user");
    }
};

QTEST_GUILESS_MAIN(WorkingFolderTest)
#include "test_working_folder.moc"
