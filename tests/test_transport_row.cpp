#include <QtTest>

#include <QBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

#include "app/preview/transport_row.h"

using namespace pellorin;
using namespace std::chrono_literals;

namespace {

// A row with media, keyframes and a selected clip: every control shown, the
// readout on two lines. The zoom controls stand in their slot as the home
// state adds them.
struct Row {
    QWidget window;
    TransportRow* row = nullptr;

    explicit Row(int width)
    {
        // Placed by hand, as a parent layout with less room than the row's
        // minimum places it.
        row = new TransportRow({}, &window);
        for (const char* name : {"previewZoomOut", "previewZoomReadout", "previewZoomIn"}) {
            QWidget* w = name == QByteArray("previewZoomReadout") ? static_cast<QWidget*>(new QLabel("1.00x", row))
                                                                  : new QToolButton(row);
            w->setObjectName(name);
            if (auto* label = qobject_cast<QLabel*>(w)) label->setFixedWidth(52);
            row->zoomControlsSlot()->addWidget(w);
        }
        row->setModel({.ready = true,
                       .media = true,
                       .hasVideoKeyframes = true,
                       .canSeekKeyframes = true,
                       .validSelection = true,
                       .position = 11200ms,
                       .duration = 60000ms,
                       .clipStart = 10000ms,
                       .clipEnd = 12000ms});
        window.resize(width, 60);
        row->setGeometry(0, 0, width, 60);
        window.show();
    }
};

// Counts the layout requests a widget receives.
class LayoutRequests : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest) ++count;
        return false;
    }
};

}  // namespace

class TransportRowTest : public QObject {
    Q_OBJECT
private slots:
    void theReadoutKeepsItsWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1400;
        QTest::newRow("narrow") << 760;
    }
    void theReadoutKeepsItsWidth()
    {
        QFETCH(int, width);
        Row r(width);
        QVERIFY(QTest::qWaitForWindowExposed(&r.window));
        for (QLabel* label : {r.row->positionLabel(), r.row->selectionLabel()}) {
            QVERIFY(label->isVisible());
            // Equal-width digits on any font set.
            QVERIFY(QFontInfo(label->font()).fixedPitch());
            QVERIFY2(label->width() >= label->sizeHint().width(),
                     qPrintable(QString("%1 of %2 px").arg(label->width()).arg(label->sizeHint().width())));
        }
        // Nothing drawn over the readout.
        const QWidget* readout = r.row->findChild<QWidget*>("positionReadout");
        QVERIFY(readout);
        for (const QToolButton* b : r.row->findChildren<QToolButton*>()) {
            if (!b->isVisible()) continue;
            const QRect at(b->mapTo(r.row, QPoint()), b->size());
            QVERIFY2(!at.intersects(QRect(readout->mapTo(r.row, QPoint()), readout->size())), qPrintable(b->toolTip()));
        }
    }

    void theVolumeControlGivesWayFirst()
    {
        Row wide(1400);
        QVERIFY(QTest::qWaitForWindowExposed(&wide.window));
        QWidget* control = wide.row->findChild<QWidget*>("volumeControl");
        QCOMPARE(control->width(), 152);
        QVERIFY(wide.row->volumeSlider()->isVisible());

        // Narrower than the buttons' line: the slider goes, the buttons stay.
        Row narrow(440);
        QVERIFY(QTest::qWaitForWindowExposed(&narrow.window));
        QTRY_VERIFY(!narrow.row->volumeSlider()->isVisible());
        QVERIFY(narrow.row->muteButton()->isVisible());
        for (QToolButton* b : narrow.row->seekButtons()) QVERIFY(b->width() >= b->sizeHint().width());

        // A row too narrow for one line keeps the slider on two.
        Row twoLines(760);
        QVERIFY(QTest::qWaitForWindowExposed(&twoLines.window));
        QTRY_VERIFY(twoLines.row->volumeSlider()->isVisible());
        QCOMPARE(twoLines.row->findChild<QWidget*>("volumeControl")->width(), 152);
        QVERIFY(twoLines.row->positionLabel()->mapTo(twoLines.row, QPoint()).y() >
                twoLines.row->playButton()->geometry().bottom());
    }

    // Measuring the room the row needs must not ask for another layout pass
    // each time: a settled row goes quiet.
    void aSettledRowIsQuiet_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("one line") << 1400;
        QTest::newRow("two lines") << 760;
    }
    void aSettledRowIsQuiet()
    {
        QFETCH(int, width);
        Row r(width);
        QVERIFY(QTest::qWaitForWindowExposed(&r.window));
        QTest::qWait(50);
        LayoutRequests requests;
        for (const char* name : {"transportControls", "transportTail"})
            r.row->findChild<QWidget*>(name)->installEventFilter(&requests);
        QTest::qWait(300);
        QVERIFY2(requests.count <= 2, qPrintable(QString("%1 layout requests in 300 ms").arg(requests.count)));

        // And again once controls are hidden.
        r.row->setModel({.ready = true, .media = true, .hasVideoKeyframes = false, .validSelection = false});
        QTest::qWait(50);
        requests.count = 0;
        QTest::qWait(300);
        QVERIFY2(requests.count <= 2, qPrintable(QString("%1 layout requests in 300 ms").arg(requests.count)));
    }
};

QTEST_MAIN(TransportRowTest)
#include "test_transport_row.moc"
