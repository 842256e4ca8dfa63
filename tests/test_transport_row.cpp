#include <QtTest>

#include <QBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

#include "app/preview/transport_row.h"
#include "support/quiet_wait.h"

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

    // Measuring the room the controls need must not itself ask for another
    // layout pass: a settled row stays quiet.
    void aSettledRowAsksForNoMoreLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("one line") << 1400;
        QTest::newRow("two lines") << 760;
    }
    void aSettledRowAsksForNoMoreLayout()
    {
        QFETCH(int, width);
        Row r(width);
        QVERIFY(QTest::qWaitForWindowExposed(&r.window));
        struct Counter : QObject {
            QWidget* row = nullptr;
            int requests = 0;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                auto* widget = qobject_cast<QWidget*>(watched);
                if (event->type() == QEvent::LayoutRequest && widget && (widget == row || row->isAncestorOf(widget)))
                    ++requests;
                return false;
            }
        } counter;
        counter.row = r.row;
        qApp->installEventFilter(&counter);
        const auto unfilter = qScopeGuard([&] { qApp->removeEventFilter(&counter); });

        // A readout that needs more room, then a control hidden: both settle.
        r.row->setModel({.ready = true,
                         .media = true,
                         .hasVideoKeyframes = false,
                         .validSelection = true,
                         .position = 3599000ms,
                         .duration = 3600000ms,
                         .clipStart = 10000ms,
                         .clipEnd = 12000ms});
        // Settled: a turn of the event loop brings the row no layout request.
        int seen = -1;
        QTRY_VERIFY2(std::exchange(seen, counter.requests) == counter.requests, "layout requests keep coming");
        const int settled = counter.requests;
        EXPECT_NOTHING_FOR(200, counter.requests != settled,
                           "measuring the room needed must not ask for another layout pass");
    }
};

QTEST_MAIN(TransportRowTest)
#include "test_transport_row.moc"
