// A theme chosen while the application runs paints the home screen exactly
// as a start in that theme does: every icon and painted label follows.

#include <QtTest>

#include <QComboBox>
#include <QDir>
#include <QPainter>
#include <QPushButton>

#include "app/settings_dialog/ui_settings_dialog.h"
#include "app/shell/theme_transition.h"
#include "app/theme/theme_style.h"
#include "models/enum_table.h"
#include "support/home_fixture.h"
#include "support/home_probe.h"
#include "support/media_fixtures.h"

using namespace pellorin;

namespace {

constexpr int kTimeout = 60000;

QString videoFile()
{
    return fixtures::media("live-theme.mp4",
                           {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=4", "-f", "lavfi", "-i",
                            "sine=frequency=440:duration=4", "-c:v", "libx264", "-preset", "ultrafast", "-g", "25",
                            "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}

// The picture the fake player shows: a fixed gradient.
QImage frame()
{
    QImage image(320, 180, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 255 / 320, y * 255 / 180, 128));
    return image;
}

AppThemeChoice themeAt(int index)
{
    return enumEntries<AppThemeChoice>()[size_t(index)].value;
}

// The home screen at 1280x820, started in `theme`, with the test video
// loaded, opened in the (fake) player and its first clip selected.
struct ThemedHome {
    fixtures::HomeFixture h;

    explicit ThemedHome(AppThemeChoice theme)
        : h({.preview = true, .settings = AppSettings::defaults().copyWith({.themeChoice = theme})}, QSize(1280, 820))
    {
    }

    PellorinHomeProbe probe() { return h.probe(); }

    bool loaded()
    {
        PellorinHomeProbe p = probe();
        // The start-up FFmpeg check finds nothing here; then Debian's stand in.
        if (!QTest::qWaitFor([&] { return p.statusText().startsWith(QLatin1String("Press Settings")); }, kTimeout))
            return false;
        p.useFullFfmpeg();
        p.setFirstClip(true);
        p.setJobs(true, true);
        bool ended = false;
        p.load(videoFile(), ended);
        if (!QTest::qWaitFor([&] { return h.player && h.player->pendingOpens() == 1; }, kTimeout)) return false;
        h.player->completeOpen();
        h.player->emitFrame(frame());
        if (!QTest::qWaitFor([&] { return ended && !p.loading() && p.selected() == 0; }, kTimeout)) return false;
        // Keyframe markers, the portrait frame with its reframe strip, the
        // timeline's pictures: as much of the screen as one state shows.
        p.updateExportSettings({.mode = ProcessingMode::fastCopy});
        p.setPortrait(0);
        return QTest::qWaitFor(
            [&] {
                return p.previewOpened() && !p.scanning() && !p.keyframes().isEmpty() && !p.generatingThumbnails() &&
                       !p.generatingWaveform() && p.timelineImages() && p.settled(*h.store);
            },
            kTimeout);
    }

    // Chooses `theme` in the settings dialog and applies it.
    bool switchTo(AppThemeChoice theme)
    {
        probe().settingsButton()->click();
        auto* dialog = h.window.findChild<UiSettingsDialog*>();
        if (!dialog) return false;
        emit dialog->themeField()->activated(enumIndex(theme));
        dialog->applyButton()->click();
        return QTest::qWaitFor(
            [&] {
                // Once the change has faded in.
                return h.openDialogs().isEmpty() && ApplicationTheme::current().scheme == themeDataFor(theme).scheme &&
                       !h.window.findChild<ThemeTransition*>();
            },
            kTimeout);
    }

    // The window as the user sees it, the editor holding the focus.
    QImage shot()
    {
        if (!h.focusEditor()) return {};
        h.settle();
        return h.window.grab().toImage();
    }
};

// The pixels where two shots differ, for the failure message and the
// picture saved beside it.
QString difference(const QImage& a, const QImage& b, QImage* marked)
{
    if (a.size() != b.size()) return QStringLiteral("sizes differ");
    *marked = a.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++count;
                box |= QRect(x, y, 1, 1);
                marked->setPixel(x, y, qRgb(255, 0, 255));
            }
    if (count == 0) return {};
    return QStringLiteral("%1 pixels differ within (%2,%3 %4x%5)")
        .arg(count)
        .arg(box.x())
        .arg(box.y())
        .arg(box.width())
        .arg(box.height());
}

}  // namespace

class LiveThemeTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_temp;

private slots:
    void initTestCase()
    {
        QVERIFY(!videoFile().isEmpty());
        qputenv("TMPDIR", m_temp.path().toLocal8Bit());
    }

    // For each theme in turn, one running home switches to it from the theme
    // before, and a home started in it shows the same pixels.
    void liveSwitchMatchesAFreshStart()
    {
        ThemedHome live(themeAt(kThemePaletteCount - 1));
        QVERIFY(live.loaded());
        const QString dir = qEnvironmentVariable("PELLORIN_SCREENSHOT_DIR");
        for (int i = 0; i < kThemePaletteCount; ++i) {
            const AppThemeChoice theme = themeAt(i);
            const QString name = enumName(theme);
            QImage fresh;
            {
                ThemedHome started(theme);
                QVERIFY2(started.loaded(), qPrintable(name));
                fresh = started.shot();
            }
            QVERIFY2(!fresh.isNull(), qPrintable(name));
            QVERIFY2(live.switchTo(theme), qPrintable(name));
            QImage switched;
            QString differs;
            QImage marked;
            // A change of look may fade in: the shots agree once it has.
            const bool same = QTest::qWaitFor(
                [&] {
                    switched = live.shot();
                    differs = difference(fresh, switched, &marked);
                    return differs.isEmpty();
                },
                3000);
            if (!same && !dir.isEmpty()) {
                QDir().mkpath(dir);
                fresh.save(QDir(dir).filePath(QStringLiteral("live-theme-%1-fresh.png").arg(name)));
                switched.save(QDir(dir).filePath(QStringLiteral("live-theme-%1-switched.png").arg(name)));
                marked.save(QDir(dir).filePath(QStringLiteral("live-theme-%1-diff.png").arg(name)));
            }
            QVERIFY2(same, qPrintable(name + QStringLiteral(": ") + differs));
            if (theme == AppThemeChoice::steelLight && !dir.isEmpty()) {
                QDir().mkpath(dir);
                QVERIFY(switched.save(QDir(dir).filePath(QStringLiteral("home-live-switch-steel-light-1280x820.png"))));
            }
        }
    }
};

QTEST_MAIN(LiveThemeTest)
#include "test_live_theme.moc"
