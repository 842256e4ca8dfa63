// A theme chosen while the application runs fades in over 200 ms; the look
// the application starts in shows at once.

#include <QtTest>

#include <QComboBox>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>

#include "app/settings_dialog/ui_settings_dialog.h"
#include "app/shell/theme_transition.h"
#include "app/theme/theme_style.h"
#include "models/enum_table.h"
#include "support/home_fixture.h"
#include "support/home_probe.h"

using namespace pellorin;

namespace {

// Notes each cross-fade that shows in any window, with the time it showed
// and the time it went.
class FadeWatch : public QObject {
public:
    // The clock starts here, so shown and gone times are counted from the watch's creation; the
    // filter is installed on the whole application, so it sees every window.
    FadeWatch()
    {
        clock.start();
        // Creating the watch before the window lets it catch fades during start-up; creating it
        // after lets those pass unseen.
        qApp->installEventFilter(this);
    }
    ~FadeWatch() override { qApp->removeEventFilter(this); }

    struct Fade {
        // Becomes null once the fade widget is destroyed.
        QPointer<ThemeTransition> widget;
        qint64 shownMs = 0;
        std::optional<qint64> goneMs;
        // Worked out only when expected is set; otherwise false.
        bool lookAlreadyNew = false;  // the new look was in force as it showed
    };
    QList<Fade> fades;
    // The theme the watched change should lead to; set just before each change.
    std::optional<ThemeData> expected;
    QElapsedTimer clock;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // ChildPolished reaches the parent once a new child widget has been polished, which is
        // when a fade first counts as shown.
        if (event->type() != QEvent::ChildPolished) return false;
        auto* fade = qobject_cast<ThemeTransition*>(static_cast<QChildEvent*>(event)->child());
        // A widget can be polished more than once, so a fade already on the list is skipped.
        if (!fade || std::any_of(fades.cbegin(), fades.cend(), [fade](const Fade& f) { return f.widget == fade; }))
            return false;
        // The destroyed handler finds its record by this index, which stays valid because records
        // are only ever appended.
        const qsizetype at = fades.size();
        fades.append(
            {fade, clock.elapsed(), std::nullopt, expected && ApplicationTheme::current().scheme == expected->scheme});
        connect(fade, &QObject::destroyed, this, [this, at] { fades[at].goneMs = clock.elapsed(); });
        // Always passes the event on, so the watch never changes what the application does.
        return false;
    }
};

// Relies on the settings combo listing themes in enum entry order, so combo row i is entry i.
AppThemeChoice themeAt(int index)
{
    return enumEntries<AppThemeChoice>()[size_t(index)].value;
}

}  // namespace

class ThemeTransitionTest : public QObject {
    Q_OBJECT
private slots:
    void startUpShowsItsLookAtOnce()
    {
        FadeWatch watch;
        fixtures::HomeFixture h({.settings = AppSettings::defaults().copyWith({.themeChoice = AppThemeChoice::sageLight})},
                                QSize(1280, 820));
        // Waits for the FFmpeg check to end, settling before and after it, so any late theme work
        // has run before the fades are counted.
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        h.settle();
        QTRY_VERIFY(!h.probe().statusText().startsWith(QLatin1String("Checking FFmpeg")));
        h.settle();
        // The chosen start-up look is applied, yet no fade was shown.
        QVERIFY(ApplicationTheme::current().scheme == themeDataFor(AppThemeChoice::sageLight).scheme);
        QCOMPARE(watch.fades.size(), 0);
    }

    void aChosenThemeFadesInOver200Ms()
    {
        fixtures::HomeFixture h({}, QSize(1280, 820));
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        h.settle();
        // Created after start-up has settled, so only fades from the choice below are recorded.
        FadeWatch watch;
        h.probe().settingsButton()->click();
        auto* dialog = h.window.findChild<UiSettingsDialog*>();
        QVERIFY(dialog);
        const AppThemeChoice sage = AppThemeChoice::sageLight;
        watch.expected = themeDataFor(sage);
        // Emitting activated mimics the user picking the sage theme in the combo.
        emit dialog->themeField()->activated(enumIndex(sage));
        QTRY_COMPARE(watch.fades.size(), 1);
        FadeWatch::Fade& fade = watch.fades.front();
        QVERIFY(fade.widget);
        // The change is not held back for the fade.
        QVERIFY(fade.lookAlreadyNew);
        QCOMPARE(fade.widget->duration(), 200);
        // The fade covers the whole window and lets clicks through to it.
        QCOMPARE(fade.widget->geometry(), h.window.rect());
        QVERIFY(fade.widget->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(fade.widget->opacity() > 0.0);
        QTRY_VERIFY_WITH_TIMEOUT(fade.goneMs.has_value(), 5000);
        const qint64 lifetime = *fade.goneMs - fade.shownMs;
        // Lives at least its 200 ms duration; the 2000 ms bound leaves room for a slow machine.
        QVERIFY2(lifetime >= 200 && lifetime < 2000, qPrintable(QString::number(lifetime)));

        // Another theme while one fades: one fade at a time.
        watch.expected = themeDataFor(themeAt(1));
        // Two further choices in quick succession, each expected to show its own fade.
        emit dialog->themeField()->activated(1);
        QTRY_COMPARE(watch.fades.size(), 2);
        watch.expected = themeDataFor(themeAt(2));
        emit dialog->themeField()->activated(2);
        QTRY_COMPARE(watch.fades.size(), 3);
        // The second fade is gone, and only one fade widget is left in the window.
        QTRY_VERIFY(watch.fades[1].goneMs.has_value());
        QCOMPARE(h.window.findChildren<ThemeTransition*>().size(), 1);
        QVERIFY(watch.fades[2].lookAlreadyNew);
        // In the end no fade widget remains.
        QTRY_VERIFY_WITH_TIMEOUT(h.window.findChildren<ThemeTransition*>().isEmpty(), 5000);
        dialog->cancelButton()->click();
    }
};

QTEST_MAIN(ThemeTransitionTest)
#include "test_theme_transition.moc"
