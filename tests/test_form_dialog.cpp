/*
 * Drives FormDialog through SampleDialog, whose geometry the test sets: 400 wide, 300 tall unless
 * asked, and clamped to 200..(host height - 100). Window shows a host and records each finished
 * outcome and each height handed to the remember callback. The tests check that every way of
 * closing reports one outcome and that the body scrolls between header and footer and can be
 * replaced. They also check that grip drags and host resizes keep the height within its limits,
 * with only drags remembered.
 */
#include <QtTest>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "app/theme/theme_style.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/form_dialog.h"

using namespace pellorin;

namespace {

// The smallest dialog on the scaffold: a 400-pixel wide card whose height
// stays within 200..(host height - 100), 300 tall at first.
class SampleDialog : public FormDialog {
public:
    // The callback appends each remembered height to `remembered`, so that list must stay alive
    // while the dialog lives; open() comes last, after header, body and footer.
    SampleDialog(QWidget* anchor, std::optional<double> height, QList<double>* remembered, bool dividers = true)
        : FormDialog(anchor, height, [remembered](double h) { remembered->append(h); })
    {
        title = addHeader(Glyph::settings, QStringLiteral("Sample settings"), 20, QMargins(24, 18, 24, 12));
        auto* body = new QLabel(QStringLiteral("Body"));
        // 900 pixels is taller than the 700-pixel limit of the default 800-pixel host, so the body
        // scrolls.
        body->setMinimumHeight(900);
        addScrolledBody(body, dividers);
        addFooter();
        open();
    }

    using FormDialog::BodyBackground;
    using FormDialog::setBody;

    // Worked example: an 800-tall host gives maxHeight 700, so 650 stays 650; a 500-tall host
    // gives 400, and 650 clamps to 400. Hosts of 300 or less still give 200, so the clamp range
    // never inverts.
    FormDialogGeometry geometryFor(QSize host, std::optional<double> height) const override
    {
        FormDialogGeometry g;
        g.width = 400;
        g.minHeight = 200;
        g.maxHeight = std::max(200.0, host.height() - 100.0);
        g.height = std::clamp(height.value_or(300.0), g.minHeight, g.maxHeight);
        return g;
    }

    ElidedLabel* title = nullptr;
};

struct Window {
    QWidget window;
    QList<double> remembered;
    QList<bool> finishes;

    explicit Window(QSize size = {1000, 800})
    {
        window.resize(size);
        window.show();
        QApplication::setActiveWindow(&window);
    }

    SampleDialog* open(std::optional<double> height = std::nullopt)
    {
        auto* d = new SampleDialog(&window, height, &remembered);
        QObject::connect(d, &FormDialog::finished, &window, [this](bool applied) { finishes.append(applied); });
        return d;
    }
};

// Presses at the grip's centre, moves the pointer down by each step in turn, then releases; {10,
// 20, 30} ends 60 pixels lower.
void dragGrip(VerticalResizeGrip* grip, const QList<int>& steps)
{
    // Sent to the grip itself: its position moves with the card under the
    // pointer, only the global position counts.
    const QPoint start = grip->rect().center();
    QPoint global = grip->mapToGlobal(start);
    const auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, grip->mapFromGlobal(global), global, button, buttons, {});
        QApplication::sendEvent(grip, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    for (int dy : steps) {
        global += QPoint(0, dy);
        send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
    }
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
}

}  // namespace

class FormDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ApplicationTheme::apply(themeDataFor(AppThemeChoice::graphiteDark), 1.0); }

    void closesOnceWithItsOutcome_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("applied");
        QTest::newRow("Cancel") << "cancel" << false;
        QTest::newRow("Apply") << "apply" << true;
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("scrim") << "scrim" << false;
        QTest::newRow("accepted by its owner") << "accept" << true;
    }
    void closesOnceWithItsOutcome()
    {
        QFETCH(QString, how);
        QFETCH(bool, applied);
        Window w;
        QPointer<SampleDialog> d = w.open();
        OverlayDialog* frame = d->dialog();
        // One branch runs per row; the click at (5, 5) of the overlay frame stands for a click on
        // the scrim.
        if (how == "cancel") d->cancelButton()->click();
        if (how == "apply") d->applyButton()->click();
        if (how == "escape") QTest::keyClick(d->applyButton(), Qt::Key_Escape);
        if (how == "scrim") QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(5, 5));
        if (how == "accept") frame->accept();
        QCOMPARE(w.finishes, QList<bool>{applied});
        // A reject after the dialog has finished must not report a second outcome.
        frame->reject();
        QCOMPARE(w.finishes.size(), 1);
        // QPointer turns null once the dialog is deleted after closing.
        QTRY_VERIFY(!d);
    }

    void headerBodyAndFooter()
    {
        Window w;
        SampleDialog* d = w.open();
        QCOMPARE(d->title->text(), QStringLiteral("Sample settings"));
        QCOMPARE(d->cancelButton()->text(), QStringLiteral("Cancel"));
        QCOMPARE(d->applyButton()->text(), QStringLiteral("Apply"));
        QVERIFY(d->dialog()->resizeGrip());
        // The body scrolls between the header and the footer.
        const QRect card = d->dialog()->cardGeometry();
        // 400 comes from geometryFor, and 300 because no height was asked.
        QCOMPARE(card.size(), QSize(400, 300));
        QScrollArea* scroll = d->scrollArea();
        const int scrollTop = scroll->mapTo(d->dialog()->card(), QPoint(0, 0)).y();
        QVERIFY(scrollTop >= d->title->mapTo(d->dialog()->card(), QPoint(0, d->title->height())).y());
        QVERIFY(scrollTop + scroll->height() <= d->cancelButton()->mapTo(d->dialog()->card(), QPoint(0, 0)).y());
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        d->dialog()->reject();
    }

    // A new body replaces the old one, which goes; the body shows the card
    // unless it keeps the scroll area's fill.
    void replacesItsBody()
    {
        Window w;
        SampleDialog* d = w.open();
        QPointer<QWidget> first = d->scrollArea()->widget();
        QVERIFY(first);
        QVERIFY(!first->autoFillBackground());
        auto* second = new QLabel(QStringLiteral("Second"));
        // filled keeps the scroll area's fill, which shows as autoFillBackground on the new body.
        d->setBody(second, SampleDialog::BodyBackground::filled);
        QCOMPARE(d->scrollArea()->widget(), second);
        QVERIFY(second->autoFillBackground());
        // The old body goes, possibly after setBody returns, so QTRY waits.
        QTRY_VERIFY(!first);
        d->dialog()->reject();
    }

    // A drag on the grip resizes within the limits with the top edge kept,
    // and remembers the height once, when it ends.
    void gripResizesAndRemembers()
    {
        Window w;
        SampleDialog* d = w.open(350.0);
        const int top = d->dialog()->cardGeometry().top();
        QCOMPARE(d->dialog()->cardGeometry().height(), 350);
        // 350 + 60 = 410, with the top edge unchanged.
        dragGrip(d->dialog()->resizeGrip(), {10, 20, 30});
        QCOMPARE(d->height(), std::optional<double>(410.0));
        QCOMPARE(d->dialog()->cardGeometry().height(), 410);
        QCOMPARE(d->dialog()->cardGeometry().top(), top);
        // Three moves but one remembered value: the height is stored when the drag ends.
        QCOMPARE(w.remembered, QList<double>{410.0});
        // Beyond the limits the height stops at them.
        dragGrip(d->dialog()->resizeGrip(), {-500});
        QCOMPARE(d->height(), std::optional<double>(200.0));
        QCOMPARE(w.remembered, (QList<double>{410.0, 200.0}));
        d->dialog()->reject();
    }

    // The host's new size brings the height back within the limits.
    void followsTheHost()
    {
        Window w;
        SampleDialog* d = w.open(650.0);
        QCOMPARE(d->dialog()->cardGeometry().height(), 650);
        // maxHeight becomes 500 - 100 = 400, so 650 clamps to 400.
        w.window.resize(1000, 500);
        QTRY_COMPARE(d->dialog()->cardGeometry().height(), 400);
        QCOMPARE(d->height(), std::optional<double>(400.0));
        // A clamp caused by the host is not remembered.
        QVERIFY(w.remembered.isEmpty());
        d->dialog()->reject();
    }
};

QTEST_MAIN(FormDialogTest)
#include "test_form_dialog.moc"
