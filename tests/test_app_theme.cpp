/*
 * Checks the colour themes and how they reach the running application. Reference scheme vectors
 * are read from a JSON fixture and compared role by role with the tabulated tonal-spot schemes.
 * Each palette's theme data is then checked against those generated schemes. Scaled themes are
 * checked metric by metric, the application-wide apply step for change detection, and the style
 * sheet text for its sizes, colours and drop-down arrow image. The applied theme is
 * application-wide, so apply calls in one test function leave their state for the next, and tests
 * read the apply count relative to what they find.
 */
#include <QtTest>

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/theme/app_theme.h"
#include "app/theme/material_scheme.h"
#include "app/theme/theme_style.h"
#include "models/enum_table.h"
#include "support/media_fixtures.h"

using namespace pellorin;

namespace {

// Parses a colour written with a two-character prefix, such as "0xFF80C7FF", by dropping the first
// two characters and reading the rest as base 16; text that does not parse gives 0.
quint32 hexValue(const QJsonValue& v)
{
    return v.toString().mid(2).toUInt(nullptr, 16);
}

// How far a picture stands out from its most common colour: the sum over
// its pixels of the largest channel difference from that colour.
double ink(const QImage& picture)
{
    // Converting to RGB32 gives every pixel an opaque 0xFFRRGGBB value, so pixels that look alike
    // count as one colour whatever format the grab came in.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
    // The most frequent colour is taken as the background. On a tie, the first one met in hash
    // order wins, and that order is unspecified. An empty image leaves common at 0 and returns a
    // sum of 0.
    QRgb common = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            common = it.key();
        }
    }
    double sum = 0;
    // Worked example: against a common colour of (20, 20, 20), a pixel (20, 200, 50) adds max(0,
    // 180, 30) = 180, while background pixels add 0.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            sum += std::max({std::abs(qRed(p) - qRed(common)), std::abs(qGreen(p) - qGreen(common)),
                             std::abs(qBlue(p) - qBlue(common))});
        }
    }
    return sum;
}

// One control of each kind the screens disable, enabled or not.
QList<QWidget*> controlSet(QWidget* parent, bool enabled)
{
    // Each widget is parented to parent, which owns and deletes it. The order is the same on every
    // call, so index i names the same kind of control in an enabled set and in a disabled set.
    auto* combo = new QComboBox(parent);
    combo->addItem(QStringLiteral("AAC"));
    auto* field = new QLineEdit(QStringLiteral("8000"), parent);
    auto* empty = new QLineEdit(parent);
    empty->setPlaceholderText(QStringLiteral("Video bitrate"));
    auto* spin = new QSpinBox(parent);
    auto* box = new QCheckBox(QStringLiteral("Loudness"), parent);
    auto* button = new QPushButton(QStringLiteral("Apply"), parent);
    const QList<QWidget*> set{combo, field, empty, spin, box, button};
    for (QWidget* w : set) {
        w->setEnabled(enabled);
        // The same fixed width in both sets makes an enabled control and its disabled twin the
        // same size, so their ink sums compare like for like.
        w->setFixedWidth(140);
    }
    return set;
}

}  // namespace

class AppThemeTest : public QObject {
    Q_OBJECT
private slots:
    // Every tabulated tonal-spot scheme matches the reference vectors, role
    // by role, and every reference seed is tabulated.
    void schemeTableMatchesReference()
    {
        // The fixture must hold exactly 18 schemes; any other count fails here before the per-role
        // checks.
        QFile file(fixtures::dataPath(QStringLiteral("tonal_spot_schemes.json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonArray schemes = QJsonDocument::fromJson(file.readAll()).object().value("schemes").toArray();
        QCOMPARE(schemes.size(), 18);
        for (const auto& entry : schemes) {
            const QJsonObject o = entry.toObject();
            const quint32 seed = hexValue(o.value("seed"));
            // Any brightness other than "dark" is read as light.
            const Brightness b = o.value("brightness").toString() == "dark" ? Brightness::dark : Brightness::light;
            const auto scheme = tonalSpotScheme(seed, b);
            QVERIFY2(scheme, qPrintable(o.value("theme").toString()));
            const QJsonObject colors = o.value("colors").toObject();
            // Equal counts plus one lookup per known role mean the fixture has no role the code
            // lacks and lacks none the code has.
            QCOMPARE(colors.size(), colorRoleNames().size());
            for (const QString& role : colorRoleNames()) {
                const auto actual = colorRole(*scheme, role);
                QVERIFY(actual);
                QVERIFY2(*actual == hexValue(colors.value(role)),
                         qPrintable(o.value("theme").toString() + " " + o.value("brightness").toString() + " " + role));
            }
        }
        // A seed that is not in the table gives an empty result rather than a computed scheme.
        QVERIFY(!tonalSpotScheme(0xFF123456, Brightness::dark));
    }

    // The palette's twelve colours replace the generated roles; the other
    // roles stay as generated for the palette's seed and brightness.
    void themeDataForReplacesPaletteRoles()
    {
        for (int i = 0; i < kThemePaletteCount; ++i) {
            const ThemePalette& p = themePalette(i);
            const ThemeData t = themeDataFor(p);
            // The generated scheme is the reference for the roles the palette leaves alone;
            // dereferencing it requires each palette's seed and brightness to be tabulated.
            const ColorScheme generated = *tonalSpotScheme(p.seed, p.brightness);
            QCOMPARE(t.scheme.brightness, p.brightness);
            QCOMPARE(t.scheme.primary, p.primary);
            QCOMPARE(t.scheme.onPrimary, p.onPrimary);
            QCOMPARE(t.scheme.primaryContainer, p.primaryContainer);
            QCOMPARE(t.scheme.onPrimaryContainer, p.onPrimaryContainer);
            QCOMPARE(t.scheme.secondary, p.secondary);
            QCOMPARE(t.scheme.tertiary, p.tertiary);
            QCOMPARE(t.scheme.surface, p.surface);
            QCOMPARE(t.scheme.surfaceContainer, p.surfaceContainer);
            QCOMPARE(t.scheme.surfaceContainerHigh, p.surfaceContainerHigh);
            QCOMPARE(t.scheme.surfaceContainerHighest, p.surfaceContainerHighest);
            QCOMPARE(t.scheme.outline, p.outline);
            QCOMPARE(t.scheme.outlineVariant, p.outlineVariant);
            QCOMPARE(t.scheme.error, generated.error);
            QCOMPARE(t.scheme.onSurface, generated.onSurface);
            QCOMPARE(t.scheme.secondaryContainer, generated.secondaryContainer);
            QCOMPARE(t.scheme.onSurfaceVariant, generated.onSurfaceVariant);
            QCOMPARE(t.scaffoldBackground, p.scaffoldBackground);
            QCOMPARE(t.input.fill, p.fieldFill);
            QCOMPARE(t.cardColor, p.fieldFill);
            QCOMPARE(t.input.enabledBorder, p.outlineVariant);
            QCOMPARE(t.input.focusedBorder, p.primary);
            QCOMPARE(t.input.focusedBorderWidth, 1.5);
            QCOMPARE(t.menu.background, p.surfaceContainerHighest);
            QCOMPARE(t.menu.edge, p.outline);
            QCOMPARE(t.menu.cornerRadius, 8.0);
            QCOMPARE(t.menu.elevation, 10.0);
            QCOMPARE(t.popupMenu, t.menu);
            QCOMPARE(t.dividerColor, p.outlineVariant);
            QCOMPARE(t.density, VisualDensity::compact);
        }
        // Index 5 is a light palette, and an index past the range, such as 99, falls back to
        // palette 0 rather than failing.
        QCOMPARE(themePalette(5).brightness, Brightness::light);
        QCOMPARE(themePalette(99), themePalette(0));
    }

    void choicesPickPalettesInEnumerationOrder()
    {
        // A choice's enum value selects its palette, so these seeds pin the enumeration order;
        // sageLight lands on palette 6.
        QCOMPARE(themePalette(AppThemeChoice::graphiteDark).seed, 0xFF90A4AEu);
        QCOMPARE(themePalette(AppThemeChoice::amberDark).seed, 0xFFC6A15Fu);
        QCOMPARE(themePalette(AppThemeChoice::duskLight).seed, 0xFF807392u);
        QCOMPARE(themePalette(AppThemeChoice::steelLight).brightness, Brightness::light);
        QVERIFY(themeDataFor(AppThemeChoice::sageLight) == themeDataFor(themePalette(6)));
    }

    void baseThemeDiffersOnlyInMenus()
    {
        // The base theme has fixed colours of its own for the menus, the scaffold and the field
        // fill.
        ThemeData base = baseTheme();
        QCOMPARE(base.menu.background, 0xFF242B31u);
        QCOMPARE(base.popupMenu.background, 0xFF242B31u);
        QCOMPARE(base.scaffoldBackground, 0xFF0B0E10u);
        QCOMPARE(base.input.fill, 0xFF151A1Fu);
        // Overwriting both menu backgrounds with the scheme's own surfaceContainerHighest must
        // make base equal palette 0's theme, so the menu backgrounds are the only difference.
        base.menu.background = base.popupMenu.background = base.scheme.surfaceContainerHighest;
        QVERIFY(base == themeDataFor(themePalette(0)));
    }

    void scaledThemeMetrics_data()
    {
        // The rows pin the rules: the scale is held to 0.85 through 1.6, NaN is taken as 1.0, and
        // density turns standard from 1.15 upward.
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("effective");
        QTest::addColumn<bool>("standardDensity");
        QTest::newRow("0.5 counts as 0.85") << 0.5 << 0.85 << false;
        QTest::newRow("1.0") << 1.0 << 1.0 << false;
        QTest::newRow("1.14 stays compact") << 1.14 << 1.14 << false;
        QTest::newRow("1.15 turns standard") << 1.15 << 1.15 << true;
        QTest::newRow("2.0 counts as 1.6") << 2.0 << 1.6 << true;
        QTest::newRow("not a number counts as 1.0") << qQNaN() << 1.0 << false;
    }

    void scaledThemeMetrics()
    {
        QFETCH(double, scale);
        QFETCH(double, effective);
        QFETCH(bool, standardDensity);
        // Scaling returns a new theme from base; base is kept to check afterwards that the colours
        // did not change.
        const ThemeData base = themeDataFor(themePalette(1));
        const ThemeData t = scaledTheme(base, scale);
        const double s = effective;
        QCOMPARE(t.density, standardDensity ? VisualDensity::standard : VisualDensity::compact);
        // Each field is the unscaled value times the effective scale, not the requested one: at a
        // requested 0.5 the icon size is 24 × 0.85 = 20.4.
        QCOMPARE(t.button, (ButtonMetrics{14 * s, 8 * s, 36 * s, 34 * s, 22 * s}));
        QCOMPARE(t.iconButton, (ButtonMetrics{8 * s, 8 * s, 38 * s, 38 * s, 24 * s}));
        QCOMPARE(t.iconSize, 24 * s);
        QCOMPARE(t.slider, (SliderMetrics{3 * s, 7 * s, 16 * s, 1.5 * s}));
        QCOMPARE(t.input.paddingHorizontal, 12 * s);
        QCOMPARE(t.input.paddingVertical, 14 * s);
        // Colours are untouched.
        QVERIFY(t.scheme == base.scheme);
        QCOMPARE(t.input.fill, base.input.fill);
    }

    void largestScaleIconButtons()
    {
        // A requested 2.0 is held to 1.6, so the icon button minimum is 38 × 1.6 = 60.8 in both
        // directions.
        const ThemeData t = scaledTheme(themeDataFor(themePalette(0)), 2.0);
        QCOMPARE(t.iconButton.minimumWidth, 60.8);
        QCOMPARE(t.iconButton.minimumHeight, 60.8);
    }

    // Under every theme a disabled control is drawn dimmer than the same
    // control enabled: the style sheet gives way to the disabled roles.
    void disabledControlsAreDimmed_data()
    {
        QTest::addColumn<int>("choice");
        // One row per choice from value 0 through duskLight, each named by enumName so that a
        // failure names its theme.
        for (int i = 0; i <= int(AppThemeChoice::duskLight); ++i)
            QTest::newRow(qPrintable(enumName(AppThemeChoice(i)))) << i;
    }

    void disabledControlsAreDimmed()
    {
        QFETCH(int, choice);
        // The theme is applied application-wide before any widget exists, so the window built
        // below is styled by it.
        ApplicationTheme::apply(scaledTheme(themeDataFor(AppThemeChoice(choice)), 1.0), 1.0);
        QWidget window;
        auto* columns = new QHBoxLayout(&window);
        auto* left = new QVBoxLayout;
        auto* right = new QVBoxLayout;
        columns->addLayout(left);
        columns->addLayout(right);
        // Enabled controls go in the left column and their disabled twins in the right, in the
        // same order, so on[i] and off[i] are the same kind of control.
        const QList<QWidget*> on = controlSet(&window, true);
        const QList<QWidget*> off = controlSet(&window, false);
        for (QWidget* w : on) left->addWidget(w);
        for (QWidget* w : off) right->addWidget(w);
        window.show();
        // The grabs below run only after the window reports that it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Screenshots are written only when PELLORIN_SCREENSHOT_DIR is set, one file per theme.
        const QString dir = qEnvironmentVariable("PELLORIN_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            QVERIFY(window.grab().save(
                QDir(dir).filePath(QStringLiteral("disabled-controls-%1.png").arg(enumName(AppThemeChoice(choice))))));
        for (int i = 0; i < on.size(); ++i) {
            // As it shows on the window, over the window's background.
            const double enabledInk = ink(window.grab(on[i]->geometry()).toImage());
            const double disabledInk = ink(window.grab(off[i]->geometry()).toImage());
            // Dimmed means less than three quarters of the enabled ink: an enabled ink of 8000
            // needs a disabled ink below 6000. The failure message names the control class and
            // both sums.
            QVERIFY2(disabledInk < 0.75 * enabledInk,
                     qPrintable(QStringLiteral("%1: %2 against %3")
                                    .arg(QString::fromLatin1(on[i]->metaObject()->className()))
                                    .arg(disabledInk)
                                    .arg(enabledInk)));
        }
    }

    void accentAndMenuColours()
    {
        const ThemeData t = themeDataFor(themePalette(0));
        QCOMPARE(dropdownMenuColor(t), 0xFF22282Du);
        // 45 % from 0xFFA8BDC5 to 0xFF9AA6AB, each channel rounded.
        QCOMPARE(notificationAccentColor(t), 0xFFA2B3B9u);
        // lerpColor mixes each channel, alpha included. Halfway from 0 to 255 is 127.5, which
        // rounds to 128 (0x80). A t of 0 or 1 gives an end point exactly, with alpha going from
        // 0x00 to 0xFF.
        QCOMPARE(lerpColor(0xFF000000, 0xFFFFFFFF, 0.5), 0xFF808080u);
        QCOMPARE(lerpColor(0x00102030, 0xFF102030, 0.0), 0x00102030u);
        QCOMPARE(lerpColor(0x00102030, 0xFF405060, 1.0), 0xFF405060u);
    }

    void formatColorValue_data()
    {
        QTest::addColumn<quint32>("argb");
        QTest::addColumn<QString>("text");
        // Only the RGB part is printed, as six upper-case hex digits after #, zero-padded; alpha
        // is dropped.
        QTest::newRow("opaque") << 0xFF80C7FFu << "#80C7FF";
        QTest::newRow("zero padded") << 0x00000A0Bu << "#000A0B";
        QTest::newRow("half alpha hidden") << 0x80EF5350u << "#EF5350";
        QTest::newRow("lower-case digits upper-cased") << 0xFFabcdefu << "#ABCDEF";
    }

    void formatColorValue()
    {
        QFETCH(quint32, argb);
        QFETCH(QString, text);
        QCOMPARE(pellorin::formatColorValue(argb), text);
    }

    void luminance()
    {
        // White and black give exactly 1 and 0; the other two colours sit on either side of 0.45.
        QCOMPARE(relativeLuminance(0xFFFFFFFF), 1.0);
        QCOMPARE(relativeLuminance(0xFF000000), 0.0);
        QVERIFY(relativeLuminance(0xFF80C7FF) > 0.45);
        QVERIFY(relativeLuminance(0xFF4F7FD8) < 0.45);
    }

    // The application look is re-applied only when the theme or the scale
    // changes, and the style sheet follows the scale.
    void applicationThemeAppliesOnlyChanges()
    {
        // The apply count is read only after a first apply, because earlier tests leave a theme
        // applied, and the count grows only when an apply changes something.
        const ThemeData ocean = scaledTheme(themeDataFor(themePalette(1)), 1.0);
        ApplicationTheme::apply(ocean, 1.0);
        const int count = ApplicationTheme::applyCount();
        // The same theme at the same scale again: apply returns false and the count stays.
        QVERIFY(!ApplicationTheme::apply(ocean, 1.0));
        QCOMPARE(ApplicationTheme::applyCount(), count);
        QCOMPARE(qApp->palette().color(QPalette::Window), argbColor(0xFF081014));
        const QString sheet = qApp->styleSheet();
        // Only the scale changes, from 1.0 to 1.4. That is enough to apply again, rebuild the
        // style sheet and set the application font to 20 pixels.
        QVERIFY(ApplicationTheme::apply(scaledTheme(themeDataFor(themePalette(1)), 1.4), 1.4));
        QCOMPARE(ApplicationTheme::applyCount(), count + 1);
        QVERIFY(qApp->styleSheet() != sheet);
        QCOMPARE(qApp->font().pixelSize(), 20);
        // A different palette at the same scale also applies, switching the window colour and the
        // current brightness to light.
        QVERIFY(ApplicationTheme::apply(scaledTheme(themeDataFor(themePalette(6)), 1.4), 1.4));
        QCOMPARE(qApp->palette().color(QPalette::Window), argbColor(0xFFF0F4ED));
        QCOMPARE(ApplicationTheme::current().scheme.brightness, Brightness::light);
    }

    void styleSheetCarriesThemeMetrics()
    {
        // At 1.6 the density is standard, as the rows of scaledThemeMetrics_data require.
        const ThemeData t = scaledTheme(themeDataFor(themePalette(0)), 1.6);
        const QString css = themeStyleSheet(t, 1.6);
        // Standard density at 1.6: 38 × 1.6 = 60.8 → 61-pixel icon buttons,
        // the content box being 61 less twice the 12.8-pixel padding.
        QVERIFY(css.contains("QToolButton { background: transparent;"));
        QVERIFY(css.contains("border-radius: 30px; padding: 13px; min-width: 35px"));
        QVERIFY(css.contains("rgba(21, 26, 31, 255)"));  // field fill
    }

    void dropDownArrowImageReadsBack_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("smallest") << kMinInterfaceScale;
        QTest::newRow("1.0") << 1.0;
        QTest::newRow("largest") << kMaxInterfaceScale;
    }

    void dropDownArrowImageReadsBack()
    {
        // The arrow is a PNG file the sheet points at: it must decode, at
        // twice the arrow size, in the theme's secondary text colour.
        QFETCH(double, scale);
        const ThemeData t = scaledTheme(themeDataFor(themePalette(0)), scale);
        const QString css = themeStyleSheet(t, scale);
        // Group 1 captures the arrow image path from url(...), and group 2 its width in pixels.
        const QRegularExpressionMatch m =
            QRegularExpression(R"(QComboBox::down-arrow \{ image: url\(([^)]+)\); width: (\d+)px)").match(css);
        QVERIFY2(m.hasMatch(), qPrintable(css));
        // The path is read back as a file, and the reader must detect PNG from its contents.
        QImageReader reader(m.captured(1));
        QCOMPARE(reader.format(), QByteArray("png"));
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        // The image is twice the stated width on each side: a width of 12 px needs a 24 × 24
        // image.
        const int side = 2 * m.captured(2).toInt();
        QCOMPARE(image.size(), QSize(side, side));
        // The top-left corner is fully transparent, so the arrow is drawn on a clear background.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        QColor ink;
        // Rows are scanned top to bottom and the first fully opaque pixel is taken; the inner
        // break leaves the row, and the outer condition stops the scan.
        for (int y = 0; y < side && !ink.isValid(); ++y) {
            for (int x = 0; x < side; ++x) {
                if (image.pixelColor(x, y).alpha() == 255) {
                    ink = image.pixelColor(x, y);
                    break;
                }
            }
        }
        // Only RGB is compared, because rgb() drops alpha.
        QCOMPARE(ink.rgb(), argbColor(t.scheme.onSurfaceVariant).rgb());
    }
};

// QTEST_MAIN supplies main and the application object; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(AppThemeTest)
#include "test_app_theme.moc"
