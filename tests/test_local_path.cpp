/*
 * Table-driven Qt test that checks which texts LocalPath accepts as paths. forms_data lists each
 * text with the fault LocalPath::faultOf should report, or none when it should be accepted. forms
 * then checks faultOf against that fault and checks that LocalPath::from agrees with it. The rows
 * are grouped as accepted, scheme, leading dash and not absolute.
 */
#include <QtTest>

#include <optional>

#include "models/local_path.h"

using namespace pellorin;

// Registers the optional fault with Qt's meta-type system so addColumn and QFETCH can carry it in
// a column.
Q_DECLARE_METATYPE(std::optional<pellorin::LocalPathFault>)

namespace {

using Fault = std::optional<LocalPathFault>;

}  // namespace

class LocalPathTest : public QObject {
    Q_OBJECT
private slots:
    // Every form a path field or a project document may carry, as judged on
    // this system (a drive letter is not absolute here).
    void forms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Fault>("fault");
        // An empty optional marks text the test expects to be accepted.
        const Fault none;
        const Fault scheme = LocalPathFault::namesScheme;
        const Fault dash = LocalPathFault::startsWithDash;
        const Fault relative = LocalPathFault::notAbsolute;

        QTest::newRow("absolute") << "/media/movie.mp4" << none;
        QTest::newRow("root") << "/" << none;
        QTest::newRow("colon later in the path") << "/media/a:b.mp4" << none;
        QTest::newRow("scheme-like folder name") << "/http://x/a.mp4" << none;
        QTest::newRow("dash inside") << "/media/-version" << none;
        QTest::newRow("double slash") << "//server/share/a.mp4" << none;
        QTest::newRow("unclean") << "/media/../media/./a.mp4" << none;
        QTest::newRow("non-latin") << QStringLiteral("/média/фильм 1.mp4") << none;

        QTest::newRow("http") << "http://example.com/a.mp4" << scheme;
        QTest::newRow("upper-case https") << "HTTPS://example.com/a.mp4" << scheme;
        QTest::newRow("file URL") << "file:///media/a.mp4" << scheme;
        QTest::newRow("file URL without slashes") << "file:/media/a.mp4" << scheme;
        QTest::newRow("av protocol") << "av://lavfi:sine" << scheme;
        QTest::newRow("lavfi") << "lavfi:testsrc2" << scheme;
        QTest::newRow("concat protocol") << "concat:/a.mp4|/b.mp4" << scheme;
        QTest::newRow("scheme with plus and dot") << "rtmp+tls.x-y:/a" << scheme;
        QTest::newRow("one-letter scheme") << "x:movie.mp4" << scheme;
        QTest::newRow("drive-relative") << "C:movie.mp4" << scheme;

        QTest::newRow("option-like") << "-version" << dash;
        QTest::newRow("dash alone") << "-" << dash;
        QTest::newRow("dash before a root") << "-/media/a.mp4" << dash;

        // Empty text is reported as not absolute rather than as a fault of its own.
        QTest::newRow("empty") << "" << relative;
        QTest::newRow("relative") << "media/movie.mp4" << relative;
        QTest::newRow("dot relative") << "./movie.mp4" << relative;
        QTest::newRow("parent relative") << "../movie.mp4" << relative;
        QTest::newRow("home shorthand") << "~/movie.mp4" << relative;
        QTest::newRow("leading space") << " /media/movie.mp4" << relative;
        QTest::newRow("drive with slash") << "C:/media/a.mp4" << relative;
        QTest::newRow("drive with backslash") << "C:\\media\\a.mp4" << relative;
        QTest::newRow("drive alone") << "C:" << relative;
        QTest::newRow("backslash share") << "\\\\server\\share\\a.mp4" << relative;
        // The test expects a leading digit to keep 1: from counting as a scheme, leaving the text
        // merely relative.
        QTest::newRow("digit before colon") << "1:/a.mp4" << relative;
    }
    void forms()
    {
        QFETCH(QString, text);
        QFETCH(Fault, fault);
        QCOMPARE(LocalPath::faultOf(text), fault);
        const std::optional<LocalPath> path = LocalPath::from(text);
        // from yields a path exactly when faultOf finds no fault, so the two must agree on every
        // row.
        QCOMPARE(path.has_value(), !fault.has_value());
        // The text is kept as given, never cleaned or made absolute.
        if (path) QCOMPARE(path->path(), text);
    }
};

QTEST_GUILESS_MAIN(LocalPathTest)
#include "test_local_path.moc"
