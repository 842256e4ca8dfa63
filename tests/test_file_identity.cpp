/*
 * Checks isSameFile against paths in a temporary directory: the same path, a route through a
 * subdirectory and "..", and a symbolic link count as one file, while a second file with equal
 * bytes, a missing file on either side and an empty path do not.
 */
#include <QtTest>

#include "platform/file_identity.h"

using namespace pellorin;

class FileIdentityTest : public QObject {
    Q_OBJECT
private slots:
    void sameFile()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath("a.mp4");
        const QString b = dir.filePath("b.mp4");
        for (const QString& path : {a, b}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("same bytes");
        }
        // "sub" must exist for the "sub/../a.mp4" path below to resolve to a.
        QVERIFY(QDir().mkpath(dir.filePath("sub")));
        QVERIFY(QFile::link(a, dir.filePath("link.mp4")));

        QVERIFY(isSameFile(a, a));
        QVERIFY(isSameFile(a, dir.filePath("sub/../a.mp4")));
        QVERIFY(isSameFile(a, dir.filePath("link.mp4")));
        QVERIFY(!isSameFile(a, b));  // equal contents, other file
        QVERIFY(!isSameFile(a, dir.filePath("missing.mp4")));
        // Two identical strings naming a missing file still give false, so the answer rests on the
        // files, not on path text.
        QVERIFY(!isSameFile(dir.filePath("missing.mp4"), dir.filePath("missing.mp4")));
        QVERIFY(!isSameFile(a, QString()));
    }
};

QTEST_GUILESS_MAIN(FileIdentityTest)
#include "test_file_identity.moc"
