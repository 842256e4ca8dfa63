/*
 * Renders a sample page in each theme palette inside the application shell and samples pixels to
 * check that caption bar, page background, dialog card and scrim take the applied theme's colours.
 * Each case builds a ThemeData, applies it application-wide with ApplicationTheme::apply, then
 * builds the page from the same theme, because the page's icon and label colours are baked in from
 * that ThemeData. The custom colour dialog and the settings dialog are both opened over the page
 * and measured by their card geometry. When PELLORIN_SCREENSHOT_DIR is set, the plain and dialog
 * views are saved side by side for rows that name a file.
 */
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/settings_dialog/ui_settings_dialog.h"
#include "app/shell/caption_bar.h"
#include "app/shell/pellorin_app.h"
#include "app/theme/icons.h"
#include "app/theme/theme_style.h"
#include "app/widgets/custom_color_dialog.h"

using namespace pellorin;

namespace {

// Row names and screenshot file names, indexed by palette number; the data loop runs to
// kThemePaletteCount, so there must be at least that many entries, and index 6 is "sage-light".
const char* const kThemeNames[] = {"graphite-dark", "ocean-dark",  "forest-dark", "plum-dark",
                                   "amber-dark",    "steel-light", "sage-light",  "dusk-light"};

// A page with the caption bar and one of each themed control.
QWidget* samplePage(const ThemeData& theme)
{
    // Created without a parent; the test hands it to the application's home slot.
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The caption bar sits at the top with no margin, so the pixel at (200, 10) falls on it.
    layout->addWidget(new CaptionBar(page));

    auto* body = new QWidget(page);
    auto* grid = new QVBoxLayout(body);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(12);
    auto* row = new QHBoxLayout;
    // A filled field and an empty one show both text and placeholder colours.
    auto* field = new QLineEdit(QStringLiteral("/home/user/Videos/holiday.mkv"), body);
    field->setPlaceholderText(QStringLiteral("Input media"));
    row->addWidget(field, 3);
    auto* empty = new QLineEdit(body);
    empty->setPlaceholderText(QStringLiteral("Output folder"));
    row->addWidget(empty, 2);
    auto* more = new QToolButton(body);
    // Icons are tinted when created, so they carry the colour of the theme passed in, not of any
    // theme applied later.
    more->setIcon(glyphIcon(Glyph::moreHorizontal, argbColor(theme.scheme.onSurfaceVariant)));
    row->addWidget(more);
    auto* settings = new QToolButton(body);
    settings->setIcon(glyphIcon(Glyph::settings, argbColor(theme.scheme.onSurfaceVariant)));
    row->addWidget(settings);
    grid->addLayout(row);

    auto* buttons = new QHBoxLayout;
    // One button of each variant, plus a disabled filled one to show the disabled look.
    buttons->addWidget(makeButton(QStringLiteral("Apply"), ButtonVariant::filled,
                                  glyphIcon(Glyph::check, argbColor(theme.scheme.onPrimary)), body));
    buttons->addWidget(makeButton(QStringLiteral("Default"), ButtonVariant::outlined,
                                  glyphIcon(Glyph::restart, argbColor(theme.scheme.primary)), body));
    buttons->addWidget(makeButton(QStringLiteral("Cancel"), ButtonVariant::text, {}, body));
    auto* disabled = makeButton(QStringLiteral("Disabled"), ButtonVariant::filled, {}, body);
    disabled->setEnabled(false);
    buttons->addWidget(disabled);
    buttons->addStretch(1);
    grid->addLayout(buttons);

    auto* combo = new QComboBox(body);
    combo->addItems({QStringLiteral("Graphite dark"), QStringLiteral("Ocean dark")});
    grid->addWidget(combo);
    auto* slider = new QSlider(Qt::Horizontal, body);
    slider->setRange(0, 15);
    slider->setValue(3);
    grid->addWidget(slider);
    grid->addWidget(new QCheckBox(QStringLiteral("Loop clip preview"), body));
    auto* help = new QLabel(QStringLiteral("HH:MM:SS.mmm, from 100 ms to 24 hours."), body);
    // Tags the label with a "role" property of "help" so it can be told apart from plain labels.
    help->setProperty("role", QStringLiteral("help"));
    grid->addWidget(help);
    auto* accent = new QLabel(QStringLiteral("FFmpeg is ready."), body);
    QPalette ap = accent->palette();
    // The label's text colour is set straight on its palette from notificationAccentColor.
    ap.setColor(QPalette::WindowText, argbColor(notificationAccentColor(theme)));
    accent->setPalette(ap);
    grid->addWidget(accent);
    grid->addStretch(1);
    layout->addWidget(body, 1);
    return page;
}

}  // namespace

class ThemeGalleryTest : public QObject {
    Q_OBJECT
private slots:
    // Each theme paints the page, the caption bar and the dialog card in its
    // own colours; with PELLORIN_SCREENSHOT_DIR set the views are saved.
    void themesPaintTheirColours_data()
    {
        // Each row gives a palette index, a UI scale and the screenshot file name, where an empty
        // name means the view is never saved.
        QTest::addColumn<int>("palette");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("file");
        for (int i = 0; i < kThemePaletteCount; ++i)
            QTest::newRow(kThemeNames[i]) << i << 1.0 << QStringLiteral("theme-%1.png").arg(kThemeNames[i]);
        // Palette 0 at scale 1.6 checks that scaled sizes keep the same colours.
        QTest::newRow("scale 1.6") << 0 << 1.6 << QStringLiteral("theme-graphite-dark-scale-1.6.png");
        // Light palette 6 at scale 1.6, checked but never saved.
        QTest::newRow("light scale 1.6") << 6 << 1.6 << QString();
    }

    void themesPaintTheirColours()
    {
        QFETCH(int, palette);
        QFETCH(double, scale);
        QFETCH(QString, file);
        // The theme is scaled before it is applied and before the page is built from it, so both
        // agree.
        const ThemeData theme = scaledTheme(themeDataFor(themePalette(palette)), scale);
        PellorinApp app;
        ApplicationTheme::apply(theme, scale);
        app.setHome(samplePage(theme));
        app.resize(960, 640);
        app.show();
        // Pixels are grabbed only once the window has been exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&app));

        const QImage plain = app.grab().toImage();
        // (200, 10) lies in the caption bar; (5, 600) lies in the page's left margin near the
        // bottom of the 640 px window, where the page's own background fills.
        QCOMPARE(plain.pixelColor(200, 10), argbColor(theme.scheme.surface));
        QCOMPARE(plain.pixelColor(5, 600), argbColor(theme.scaffoldBackground));

        OverlayDialog* dialog =
            pickCustomRgbColor(app.home(), 0xFF80C7FF, QStringLiteral("Standard crop frame"), &app, nullptr);
        // A zero wait lets the overlay lay out and paint before the grab.
        QTest::qWait(0);
        const QImage withDialog = app.grab().toImage();
        // The card is found from the point at its centre, climbing parents until reaching the
        // dialog's direct child.
        const QRect card = dialog->cardGeometry();
        // The card opens at its content's full height.
        QWidget* cardWidget = dialog->childAt(card.center());
        while (cardWidget && cardWidget->parentWidget() != dialog) cardWidget = cardWidget->parentWidget();
        QVERIFY(cardWidget);
        QCOMPARE(cardWidget->geometry(), card);
        // A card shorter than its size hint would clip its content.
        QVERIFY2(card.height() >= cardWidget->sizeHint().height(),
                 qPrintable(QStringLiteral("%1 < %2").arg(card.height()).arg(cardWidget->sizeHint().height())));
        // 12 px inside the card's corner clears any rounded edge.
        QCOMPARE(withDialog.pixelColor(card.left() + 12, card.top() + 12), argbColor(theme.scheme.surfaceContainerHigh));
        // The scrim darkens the page.
        QVERIFY(withDialog.pixelColor(5, 600).lightness() < plain.pixelColor(5, 600).lightness() ||
                plain.pixelColor(5, 600).lightness() == 0);

        // Saving is skipped unless both the variable and the row's file name are set.
        const QString dir = qEnvironmentVariable("PELLORIN_SCREENSHOT_DIR");
        if (!dir.isEmpty() && !file.isEmpty()) {
            QDir().mkpath(dir);
            // Plain and dialog views side by side with a 16 px transparent gap.
            QImage both(plain.width() * 2 + 16, plain.height(), QImage::Format_ARGB32);
            both.fill(Qt::transparent);
            QPainter p(&both);
            p.drawImage(0, 0, plain);
            p.drawImage(plain.width() + 16, 0, withDialog);
            p.end();
            QVERIFY(both.save(QDir(dir).filePath(file)));
        }
        // Closes the overlay before the app goes out of scope.
        dialog->reject();
    }

    // The settings dialog takes the look being chosen.
    void settingsDialogLook_data()
    {
        // Indices into the AppThemeChoice enum entries: 0 for a dark theme and 6 for a light one.
        QTest::addColumn<int>("palette");
        QTest::newRow("dark") << 0;
        QTest::newRow("light") << 6;
    }

    void settingsDialogLook()
    {
        QFETCH(int, palette);
        // The choice is looked up by position among the enum's entries.
        const auto choice = enumEntries<AppThemeChoice>()[size_t(palette)].value;
        const ThemeData theme = scaledTheme(themeDataFor(choice), 1.0);
        PellorinApp app;
        ApplicationTheme::apply(theme, 1.0);
        app.setHome(samplePage(theme));
        app.resize(1000, 820);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        UiSettingsValues live;
        live.themeChoice = choice;
        // The live values carry the theme being chosen, which the dialog must show.
        auto* settings = new UiSettingsDialog(app.home(), live, 780, {});
        QTest::qWait(0);
        const QImage shot = app.grab().toImage();
        const QRect card = settings->dialog()->cardGeometry();
        // Samples the card near its top-left corner and again at its vertical centre, where the
        // body sits.
        QCOMPARE(shot.pixelColor(card.left() + 12, card.top() + 12), argbColor(theme.scheme.surfaceContainerHigh));
        // The body shows the card's colour, not the page's.
        QCOMPARE(shot.pixelColor(card.left() + 12, card.center().y()), argbColor(theme.scheme.surfaceContainerHigh));
        // Closes the settings overlay before the app goes out of scope.
        settings->dialog()->reject();
    }
};

// Needs a full QApplication because real widgets are shown and grabbed.
QTEST_MAIN(ThemeGalleryTest)
#include "test_theme_gallery.moc"
