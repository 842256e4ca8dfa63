/*
 * Exercises the settings dialog opened from the home's settings button, against an in-memory store
 * whose document is read back as AppSettings. The Home fixture seeds the store (one write), builds
 * the home with a fixed visible size and a scripted browser, and waits for the start-up save.
 * Tests then edit controls, press Cancel, Apply or Default, and compare the home's live values
 * with the saved document. Look changes preview on the window at once and Cancel restores them,
 * while the dialog height is saved apart from the edited values. Other tests cover height restore,
 * theme rendering, the FFmpeg setup header and a refused browser open.
 */
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

#include "app/home/pellorin_home.h"
#include "app/settings_dialog/ui_settings_dialog.h"
#include "app/shell/pellorin_app.h"
#include "app/shell/resize_aware_frame.h"
#include "app/shell/window_control.h"
#include "app/theme/theme_style.h"
#include "app/widgets/overlay_dialog.h"
#include "support/home_fixture.h"
#include "support/home_probe.h"
#include "support/memory_settings_store.h"
#include "support/scripted_dialogs.h"

using namespace pellorin;
using namespace std::chrono;

namespace {

// A store whose document reads back as settings.
class MemoryStore : public fixtures::MemorySettingsStore {
public:
    // Parses the store's current document, so it reflects only the latest write.
    AppSettings saved() { return AppSettings::fromJson(document()); }
};

// Values unlike the defaults in every field.
UiSettingsValues savedValues()
{
    return {
        .themeChoice = AppThemeChoice::oceanDark,
        .playheadColor = 0xFF75D18F,
        .standardCropFrameColor = 0xFFC6A5FF,
        .portraitCropFrameColor = 0xFF123456,
        .interfaceScale = 1.1,
        .defaultClipDuration = seconds(25),
        .thumbnailPreviewScale = 1.5,
        .thumbnailPreviewCount = 30,
        .autoOutputFolder = false,
        .autoCreateClipOnMediaLoad = true,
        .loopClipPreview = false,
    };
}

AppSettings settingsWith(const UiSettingsValues& v)
{
    // Applies the dialog's values over the defaults; any field the dialog does not edit keeps its
    // default.
    return v.appliedTo(AppSettings::defaults());
}

UiSettingsValues valuesOf(const AppSettings& s)
{
    return UiSettingsValues::of(s);
}

// Owns its store and scripted dialogs so tests can count writes and make the browser refuse.
struct Home {
    QTemporaryDir programDir;
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::shared_ptr<fixtures::ScriptedDialogs> browser = std::make_shared<fixtures::ScriptedDialogs>();
    PellorinApp window;
    PellorinHome* home = nullptr;

    explicit Home(const AppSettings& settings = AppSettings::defaults())
    {
        // Seeded before the home exists, so the home starts with these settings; this is the first
        // write the start-up wait counts.
        store->write(SettingsRepository::settingsKey, QString::fromStdString(settings.toJson().dump()));
        home = new PellorinHome(fixtures::homeEnvironment(programDir.path(), store,
                                                          {.visibleSize = QSizeF(1920, 1040), .dialogs = browser}));
        window.setHome(home);
        // With a window height of 800, the frame limit can be below 0.8 × 1040;
        // heightKeptAfterGripDrag takes whichever is smaller.
        window.setGeometry(0, 0, 1280, 800);
        window.show();
    }

    PellorinHomeProbe probe() { return PellorinHomeProbe{*home}; }

    // Waits for the start-up save (after the FFmpeg check).
    bool started()
    {
        // The seeded document counts as one write.
        return QTest::qWaitFor([this] { return store->writes() >= 2; }, 20000);
    }

    UiSettingsDialog* open()
    {
        // Returns the first dialog found under the window, or null if the click opened none.
        probe().settingsButton()->click();
        return window.findChild<UiSettingsDialog*>();
    }

    // The theme is in force and the screen refreshed for it.
    bool lookApplied(const ThemeData& theme)
    {
        // The scheme alone is not enough; a rebuild may still be pending and the screen not yet
        // refreshed.
        return ApplicationTheme::current().scheme == theme.scheme && !probe().rebuildPending();
    }

    // Waits until nothing is left to save and the store holds the saved settings.
    void settle() { QTRY_VERIFY_WITH_TIMEOUT(probe().settled(*store), 20000); }
};

// Changes every value the dialog edits, through its controls.
void changeEverything(UiSettingsDialog* d)
{
    // Emits activated, as a user pick does, so the dialog's handlers run. Slider positions are not
    // the stored values; kChanged holds what they turn into.
    emit d->themeField()->activated(6);
    emit d->colorField(0)->activated(0);
    emit d->colorField(1)->activated(3);
    emit d->colorField(2)->activated(7);
    d->scaleSlider()->setValue(9);
    d->thumbnailScaleSlider()->setValue(15);
    d->thumbnailCountSlider()->setValue(5);
    QLineEdit* duration = d->durationField();
    // Selecting first makes the typed text replace the current duration; 00:01:00.500 becomes
    // 60500 ms.
    duration->selectAll();
    QTest::keyClicks(duration, QStringLiteral("00:01:00.500"));
    // One click on each of the three switches flips all three booleans.
    for (int i = 0; i < 3; ++i) d->switchBox(i)->click();
}

// What changeEverything must produce in the dialog's working copy.
const UiSettingsValues kChanged{
    .themeChoice = AppThemeChoice::sageLight,
    .playheadColor = 0xFF80C7FF,
    .standardCropFrameColor = 0xFF72D7E8,
    .portraitCropFrameColor = 0xFFF2F6F8,
    .interfaceScale = 1.3,
    .defaultClipDuration = milliseconds(60500),
    .thumbnailPreviewScale = 2.0,
    .thumbnailPreviewCount = 36,
    .autoOutputFolder = true,
    .autoCreateClipOnMediaLoad = false,
    .loopClipPreview = true,
};

}  // namespace

class HomeSettingsDialogTest : public QObject {
    Q_OBJECT
private slots:
    // The look previews on the main window at once; Cancel puts the ten
    // values back and saves them with the new height.
    void cancelPutsBackAndSaves()
    {
        Home h(settingsWith(savedValues()));
        QVERIFY(h.started());
        h.settle();
        QCOMPARE(h.probe().values(), savedValues());
        UiSettingsDialog* d = h.open();
        QVERIFY(d);
        changeEverything(d);
        // All edits sit in the dialog's working copy before anything is applied.
        QCOMPARE(d->working(), kChanged);

        // Previewed: theme, scale, thumbnail size and the three colours.
        const UiSettingsValues live = h.probe().values();
        QCOMPARE(live.themeChoice, AppThemeChoice::sageLight);
        QCOMPARE(live.interfaceScale, 1.3);
        QCOMPARE(live.thumbnailPreviewScale, 2.0);
        QCOMPARE(live.playheadColor, 0xFF80C7FFu);
        QCOMPARE(live.portraitCropFrameColor, 0xFFF2F6F8u);
        // Count, duration and switches are not previewed, so the live values still show the saved
        // ones.
        QCOMPARE(live.thumbnailPreviewCount, 30);
        QCOMPARE(live.defaultClipDuration, seconds(25));
        QVERIFY(!live.autoOutputFolder);
        QTRY_COMPARE(ApplicationTheme::current().scheme.brightness, Brightness::light);

        const int writes = h.store->writes();
        // The height changes before Cancel; Cancel must still save it, which is the extra write
        // awaited below.
        d->resizeBy(-40);
        const double height = d->height();
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        QCOMPARE(h.probe().values(), savedValues());
        QTRY_VERIFY(h.store->writes() > writes);
        h.settle();
        QCOMPARE(valuesOf(h.store->saved()), savedValues());
        QCOMPARE(h.store->saved().settingsDialogHeight(), std::optional<double>(height));
        // The saved theme is dark, so the brightness must return from light.
        QTRY_COMPARE(ApplicationTheme::current().scheme.brightness, Brightness::dark);
    }

    void applySavesEverything()
    {
        Home h(settingsWith(savedValues()));
        QVERIFY(h.started());
        h.settle();
        // One thumbnail is seeded so the test can see whether Apply drops it.
        h.probe().setThumbnails({QStringLiteral("/tmp/a.jpg")}, 1.0);
        UiSettingsDialog* d = h.open();
        changeEverything(d);
        QTest::mouseClick(d->applyButton(), Qt::LeftButton);
        QCOMPARE(h.probe().values(), kChanged);
        // The count and the height changed: the old thumbnails are dropped.
        QVERIFY(h.probe().thumbnails().isEmpty());
        h.settle();
        QCOMPARE(valuesOf(h.store->saved()), kChanged);
        // Apply also stores a dialog height.
        QVERIFY(h.store->saved().settingsDialogHeight());
    }

    void defaultThenCancelChangesNothing()
    {
        Home h(settingsWith(savedValues()));
        QVERIFY(h.started());
        h.settle();
        UiSettingsDialog* d = h.open();
        // Default only fills the working copy with default values and previews them; Cancel must
        // still restore and keep the saved ones.
        QTest::mouseClick(d->defaultButton(), Qt::LeftButton);
        QCOMPARE(d->working(), UiSettingsValues{});
        QCOMPARE(h.probe().values().themeChoice, AppThemeChoice::graphiteDark);
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        QCOMPARE(h.probe().values(), savedValues());
        h.settle();
        QCOMPARE(valuesOf(h.store->saved()), savedValues());
    }

    // Apply with only the switches changed keeps the thumbnails.
    void switchesAloneKeepThumbnails()
    {
        Home h;
        QVERIFY(h.started());
        h.settle();
        h.probe().setThumbnails({QStringLiteral("/tmp/a.jpg")}, 1.0);
        UiSettingsDialog* d = h.open();
        d->switchBox(2)->click();
        // Moves the count slider away and back, so Apply must not treat the moved slider as a
        // change; only the switch differs.
        d->thumbnailCountSlider()->setValue(2);
        d->thumbnailCountSlider()->setValue(1);
        QTest::mouseClick(d->applyButton(), Qt::LeftButton);
        QCOMPARE(h.probe().thumbnails(), QList<QString>{QStringLiteral("/tmp/a.jpg")});
        // Switch 2 is loop preview, on in the defaults, so one click turns it off.
        QVERIFY(!h.probe().values().loopClipPreview);
    }

    // The height dragged to is saved at once and the next dialog opens with
    // it; without a saved height the dialog opens at 0.8 of the display's
    // visible height within the window's limit.
    void heightKeptAfterGripDrag()
    {
        Home h;
        QVERIFY(h.started());
        h.settle();
        UiSettingsDialog* d = h.open();
        // 0.8 × 1040 = 832, within the frame's height less 24.
        const double limit = h.window.frame()->height() - 24;
        QCOMPARE(d->height(), std::min(832.0, limit));
        const int writes = h.store->writes();
        // endResize finishes the grip drag, which triggers the immediate save awaited below.
        d->resizeBy(-200);
        d->endResize();
        const double dragged = d->height();
        QCOMPARE(dragged, std::min(832.0, limit) - 200);
        QTRY_VERIFY(h.store->writes() > writes);
        h.settle();
        QCOMPARE(h.store->saved().settingsDialogHeight(), std::optional<double>(dragged));
        // The home's in-memory settings carry the height too, and the next dialog opens with it.
        QCOMPARE(h.probe().appSettings().settingsDialogHeight(), std::optional<double>(dragged));
        d->dialog()->reject();
        QTRY_VERIFY(!h.window.findChild<UiSettingsDialog*>());
        UiSettingsDialog* again = h.open();
        // A new dialog instance, not the old one shown again.
        QVERIFY(again && again != d);
        QCOMPARE(again->height(), dragged);
        again->dialog()->reject();
    }

    // The dialog shows the look being chosen; with PELLORIN_SCREENSHOT_DIR
    // set the window is saved with the dialog open, dark and light.
    void dialogTakesChosenLook()
    {
        Home h;
        QVERIFY(h.started());
        UiSettingsDialog* d = h.open();
        const QString dir = qEnvironmentVariable("PELLORIN_SCREENSHOT_DIR");
        for (int index : {0, 6}) {
            // Assumes the theme field lists its entries in enumEntries order, so one index selects
            // the same theme in both.
            const ThemeData theme = themeDataFor(enumEntries<AppThemeChoice>()[size_t(index)].value);
            emit d->themeField()->activated(index);
            QTRY_VERIFY(h.lookApplied(theme));
            const QImage shot = h.window.grab().toImage();
            const QRect card = d->dialog()->cardGeometry();
            // A pixel 12 px inside the card's top-left corner must match the theme's surface
            // colour, showing the dialog repainted in the chosen look.
            QCOMPARE(shot.pixelColor(card.left() + 12, card.top() + 12), argbColor(theme.scheme.surfaceContainerHigh));
            if (!dir.isEmpty())
                QVERIFY(shot.save(QDir(dir).filePath(index == 0 ? QStringLiteral("settings-dialog-graphite-dark.png")
                                                                : QStringLiteral("settings-dialog-sage-light.png"))));
        }
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    }

    // The FFmpeg setup header keeps room for its title and subtitle whatever
    // look is applied, and opens and closes the section below it.
    void ffmpegSetupHeaderFitsAndToggles()
    {
        Home h;
        QVERIFY(h.started());
        UiSettingsDialog* d = h.open();
        auto* header = h.window.findChild<QWidget*>(QStringLiteral("ffmpegSetupHeader"));
        auto* body = h.window.findChild<QWidget*>(QStringLiteral("ffmpegSetupBody"));
        QVERIFY(header && body);
        for (int index : {0, 6}) {
            emit d->themeField()->activated(index);
            QTRY_VERIFY(h.lookApplied(themeDataFor(enumEntries<AppThemeChoice>()[size_t(index)].value)));
            auto* title = header->findChild<QLabel*>();
            auto* subtitle = header->findChild<QWidget*>(QStringLiteral("ffmpegSetupSubtitle"));
            QVERIFY(title && subtitle);
            QCOMPARE(title->text(), QStringLiteral("FFmpeg setup"));
            // Each label must lie within the header and be at least as tall as its size hint, so
            // no text is clipped.
            for (QWidget* label : {static_cast<QWidget*>(title), subtitle}) {
                QVERIFY(header->rect().contains(label->geometry()));
                QVERIFY(label->height() >= label->sizeHint().height());
            }
            // The title must end above the subtitle's top, so the two never overlap.
            QVERIFY(title->geometry().bottom() < subtitle->geometry().top());
        }
        QVERIFY(!body->isVisible());
        QTest::mouseClick(header, Qt::LeftButton);
        QVERIFY(body->isVisible());
        header->setFocus();
        // With the header focused, Space toggles the section the same way a click does.
        QTest::keyClick(header, Qt::Key_Space);
        QVERIFY(!body->isVisible());
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    }

    void homePageRefusalShowsMessage()
    {
        Home h;
        QVERIFY(h.started());
        UiSettingsDialog* d = h.open();
        // Set after the dialog opens, so only the home page request is refused.
        h.browser->browserRefuses = true;
        QTest::mouseClick(d->homePageButton(), Qt::LeftButton);
        QCOMPARE(h.browser->opened, (QList<QUrl>{QUrl(QStringLiteral("https://tolvanex.example/"))}));
        const auto open = OverlayDialog::openDialogs(h.home);
        // The settings dialog plus the error message on top of it.
        QCOMPARE(open.size(), 2);
        const auto labels = open.last()->findChildren<QLabel*>();
        bool found = false;
        // Scans every label of the topmost dialog, since the message label's name is not relied on
        // here.
        for (QLabel* l : labels)
            found =
                found || l->text() == QStringLiteral("Could not open the Tolvanex website:\nhttps://tolvanex.example/");
        QVERIFY(found);
    }
};

QTEST_MAIN(HomeSettingsDialogTest)
#include "test_home_settings_dialog.moc"
