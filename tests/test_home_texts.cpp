// Texts of the home screen as the user sees them: names shown as typed
// wherever they appear, the export footer's named choices and the padding
// of the message dialog.

#include <QtTest>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include "app/export/export_footer.h"
#include "app/home/pellorin_home.h"
#include "support/home_fixture.h"
#include "support/home_probe.h"
#include "app/timeline/timeline_logic.h"
#include "app/timeline/timeline_view.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/overlay_dialog.h"
#include "support/memory_settings_store.h"

using namespace pellorin;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

constexpr qint64 kMediaMs = 600'000;

// A shown home screen at the default window size, with media of ten
// minutes named by the input field.
struct Screen {
    QTemporaryDir programDir;
    std::unique_ptr<PellorinHome> home;

    Screen()
    {
        home = std::make_unique<PellorinHome>(
            fixtures::homeEnvironment(programDir.path(), std::make_shared<fixtures::MemorySettingsStore>()));
        home->resize(1280, 820);
        probe().setInput(QStringLiteral("/media/holiday.mp4"));
        probe().seedMediaInfo(MediaInfo(
            MediaInfo::Fields{.path = QStringLiteral("/media/holiday.mp4"), .duration = milliseconds(kMediaMs)}));
        probe().setPlayerDuration(milliseconds(kMediaMs));
        home->show();
    }

    PellorinHomeProbe probe() { return PellorinHomeProbe{*home}; }
    bool settled() { return !probe().rebuildPending(); }
    QList<OverlayDialog*> dialogs() { return OverlayDialog::openDialogs(home.get()); }
    void closeDialogs()
    {
        for (OverlayDialog* d : dialogs()) d->done(OverlayDialog::Rejected);
        QTRY_VERIFY(dialogs().isEmpty());
    }
};

// Where `name` shows in the window: every widget that shows text holding
// it, and the labels among them that would take it for markup.
struct Shown {
    int places = 0;
    QStringList markup;
};

Shown whereShown(QWidget* window, const QString& name)
{
    Shown shown;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisible() || !label->text().contains(name)) continue;
        ++shown.places;
        if (label->textFormat() != Qt::PlainText)
            shown.markup << label->objectName() + QLatin1Char(':') + label->text();
    }
    for (ElidedLabel* label : window->findChildren<ElidedLabel*>())
        if (label->isVisible() && label->text().contains(name)) ++shown.places;
    for (QLineEdit* field : window->findChildren<QLineEdit*>())
        if (field->isVisible() && field->text().contains(name)) ++shown.places;
    return shown;
}

ClipItem namedClip(const QString& name)
{
    const ReframePoint start(
        {.id = QStringLiteral("p0"), .time = milliseconds(0), .x = 0.5, .easing = ReframeEasing::easeInOut, .locked = true});
    return ClipItem(
        {.id = QStringLiteral("c1"),
         .start = seconds(60),
         .end = seconds(240),
         .name = name,
         .transform = ClipTransformSettings({.cropLeft = 10, .motionCropEnabled = true, .reframePoints = {start}})});
}

}  // namespace

class HomeTextsTest : public QObject {
    Q_OBJECT
private slots:
    // A name that reads as markup shows as typed in every place that shows
    // a clip's name: nothing bold, no picture loaded, no entity decoded.
    void clipNamesShowAsTyped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("bold tag") << QStringLiteral("<b>x</b>");
        QTest::newRow("image tag") << QStringLiteral("<img src=x>");
        QTest::newRow("entity") << QStringLiteral("&amp;");
    }

    void clipNamesShowAsTyped()
    {
        QFETCH(QString, name);
        Screen s;
        s.probe().seedClips({namedClip(name)});
        s.probe().setSelected(0);
        s.probe().rebuild();
        QTRY_VERIFY(s.settled());
        QTRY_VERIFY(s.probe().contentWidth() > 100);
        QWidget* window = s.home->window();

        const auto check = [&](const char* place) {
            const Shown shown = whereShown(window, name);
            QVERIFY2(shown.places > 0, place);
            QVERIFY2(shown.markup.isEmpty(), qPrintable(QString::fromLatin1(place) + QStringLiteral(": ") +
                                                        shown.markup.join(QStringLiteral(", "))));
        };

        // The card's name field.
        check("clip card");
        // The timeline's hover bubble over the clip.
        const double x = timeline::xForTime(120'000, kMediaMs, s.probe().contentWidth());
        s.probe().hoverTimeline(QPointF(x, s.probe().clipTrackTop() + 20));
        check("timeline hover bubble");
        s.probe().leaveTimeline();
        // The reframe strip's bubble over the clip's point.
        s.probe().hoverReframePoint(QStringLiteral("p0"));
        check("reframe hover bubble");
        s.probe().hoverReframePoint(std::nullopt);
        // The dialogs that name the clip.
        s.probe().confirmDelete();
        check("delete confirmation");
        s.closeDialogs();
        s.probe().confirmResetCrop();
        check("crop reset confirmation");
        s.closeDialogs();
        s.probe().openClipSettings(0);
        check("clip settings dialog");
        s.closeDialogs();
        s.probe().conflict(s.probe().clips().first(), QStringLiteral("/out/") + name + QStringLiteral(".mp4"));
        check("output conflict dialog");
        s.closeDialogs();
        s.probe().joinedCompatibility({name + QStringLiteral(": rotation differs from the first clip.")});
        check("joined compatibility dialog");
        s.closeDialogs();
        // The checks' messages name it too, in the footer and in the message.
        s.probe().seedClips({namedClip(name).copyWith({.start = seconds(300), .end = seconds(200)})});
        s.probe().rebuild();
        QTRY_VERIFY(s.settled());
        QVERIFY(!s.probe().footer()->shownWarnings().isEmpty());
        check("export footer warnings");
        s.probe().showMessage(QStringLiteral("Fix these issues before exporting:\n\n") + name +
                              QStringLiteral(": start time must be before end time."));
        check("message dialog");
        s.closeDialogs();
    }

    // The footer's two choices carry their names over them, whole.
    void footerNamesItsChoices()
    {
        Screen s;
        QTRY_VERIFY(s.settled());
        ExportFooter* footer = s.probe().footer();
        QTRY_VERIFY(footer->isVisible());
        const QList<std::pair<QString, QComboBox*>> choices{{QStringLiteral("Export"), footer->streamModeChoice()},
                                                            {QStringLiteral("Type"), footer->outputTypeChoice()}};
        for (const auto& [name, combo] : choices) {
            QLabel* caption = nullptr;
            for (QLabel* label : footer->findChildren<QLabel*>())
                if (label->text() == name && label->isVisible()) caption = label;
            QVERIFY2(caption, qPrintable(name));
            QCOMPARE(caption->textFormat(), Qt::PlainText);
            const QRect at(caption->mapTo(footer, QPoint(0, 0)), caption->size());
            const QRect field(combo->mapTo(footer, QPoint(0, 0)), combo->size());
            // Over its choice, inside the choice's width, and not cut.
            QVERIFY(at.bottom() < field.top());
            QVERIFY(at.left() >= field.left() && at.right() <= field.right());
            QVERIFY(caption->width() >= caption->fontMetrics().horizontalAdvance(name));
        }
        QCOMPARE(footer->streamModeChoice()->width(), 126);
        QCOMPARE(footer->outputTypeChoice()->width(), 112);
        const QString dir = qEnvironmentVariable("PELLORIN_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QWidget* panel = footer->parentWidget() ? footer->parentWidget() : footer;
            QVERIFY(panel->grab().save(QDir(dir).filePath(QStringLiteral("export-footer-choices-1280.png"))));
        }
    }

    // A message without a title keeps the card's padding at its top too.
    void untitledMessageIsPadded()
    {
        Screen s;
        QTRY_VERIFY(s.settled());
        s.probe().showMessage(QStringLiteral("Set a valid start and end time before previewing."));
        QTRY_COMPARE(s.dialogs().size(), 1);
        OverlayDialog* dialog = s.dialogs().first();
        auto* text = dialog->findChild<QLabel*>(QStringLiteral("messageText"));
        QVERIFY(text);
        QTRY_VERIFY(text->isVisible());
        // The card is the content's holder's parent.
        QWidget* card = text->parentWidget()->parentWidget();
        const QPoint at = text->mapTo(card, QPoint(0, 0));
        QCOMPARE(at.x(), 24);
        QCOMPARE(at.y(), 24);
        const QString dir = qEnvironmentVariable("PELLORIN_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            QVERIFY(s.home->window()->grab().save(QDir(dir).filePath(QStringLiteral("message-dialog-1280.png"))));
        s.closeDialogs();

        // With a title the text follows the title row.
        auto* titled = new OverlayDialog(s.home.get());
        titled->setTitle(QStringLiteral("Delete clip?"));
        auto* body = new QLabel(QStringLiteral("Delete it?"));
        titled->setContent(body);
        titled->addAction(QStringLiteral("OK"), ButtonVariant::text, OverlayDialog::Accepted);
        titled->open();
        QTRY_VERIFY(body->isVisible());
        auto* title = titled->findChild<QLabel*>(QStringLiteral("dialogTitle"));
        QWidget* titledCard = body->parentWidget()->parentWidget();
        QVERIFY(body->mapTo(titledCard, QPoint(0, 0)).y() >= title->mapTo(titledCard, QPoint(0, title->height())).y());
        QCOMPARE(body->mapTo(titledCard, QPoint(0, 0)).x(), 24);
        s.closeDialogs();
    }
};

QTEST_MAIN(HomeTextsTest)
#include "test_home_texts.moc"
