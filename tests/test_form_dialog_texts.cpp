/*
 * Checks the texts and scrolling of three form dialogs opened over the home window through its
 * probe: the settings, the clip settings of one seeded clip, and the encoding settings. At element
 * sizes 0.85, 1.0 and 1.6, no text on a card may be cut, and every body control must scroll into
 * view. The settings dialog is also checked in smaller windows, and its home page link must keep
 * the full address in its tooltip. Screenshots are saved only when an output directory is set in
 * the environment.
 */
#include <QtTest>

#include <QDir>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "app/crop/clip_settings_dialog.h"
#include "app/export/encoding_settings_dialog.h"
#include "app/settings_dialog/ui_settings_dialog.h"
#include "support/home_fixture.h"
#include "support/home_probe.h"
#include "support/text_fit.h"

using namespace pellorin;

namespace {

enum class Form { settings, clipSettings, encodingSettings };

// Gives the name used in row titles and screenshot file names; the empty return after the switch
// is reached only by a value outside the enum.
QString formName(Form form)
{
    switch (form) {
        case Form::settings:
            return QStringLiteral("settings-dialog");
        case Form::clipSettings:
            return QStringLiteral("clip-settings");
        case Form::encodingSettings:
            return QStringLiteral("encoding-settings");
    }
    return {};
}

// The home in the window it opens with, at an element size.
struct Home : fixtures::HomeFixture {
    // Starts from the default settings with only interfaceScale changed, in a 1280x820 window.
    explicit Home(double scale)
        : HomeFixture({.settings = AppSettings::defaults().copyWith({.interfaceScale = scale})}, QSize(1280, 820))
    {
    }

    // Opens `form` and gives its dialog.
    OverlayDialog* open(Form form)
    {
        switch (form) {
            case Form::settings:
                probe().settingsButton()->click();
                break;
            case Form::clipSettings:
                // Seeds one clip from 0 to 5 seconds on a 1920x1080 source, so clip settings has a
                // row 0 to open.
                probe().seedSelected({ClipItem({.id = QStringLiteral("c1"),
                                                .start = std::chrono::seconds(0),
                                                .end = std::chrono::seconds(5),
                                                .name = QStringLiteral("Intro")})},
                                     1920, 1080);
                probe().openClipSettings(0);
                break;
            case Form::encodingSettings:
                probe().openEncodingSettings();
                break;
        }
        const QList<OverlayDialog*> dialogs = openDialogs();
        // The last open dialog is taken as the one just opened; null when none opened, which the
        // callers check.
        return dialogs.isEmpty() ? nullptr : dialogs.back();
    }
};

void saveShot(QWidget* widget, const QString& name)
{
    const QString out = qEnvironmentVariable("PELLORIN_SCREENSHOT_DIR");
    // Nothing is saved unless PELLORIN_SCREENSHOT_DIR is set; when it is set, a failed save fails
    // the test.
    if (!out.isEmpty()) QVERIFY(widget->grab().save(QDir(out).filePath(name)));
}

}  // namespace

class TestFormDialogTexts : public QObject {
    Q_OBJECT
private slots:
    void noTextIsCut_data()
    {
        QTest::addColumn<Form>("form");
        QTest::addColumn<double>("scale");
        for (Form form : {Form::settings, Form::clipSettings, Form::encodingSettings}) {
            for (double scale : {0.85, 1.0, 1.6}) {
                // lround gives whole percentages such as 85 and 160 for the row title, e.g.
                // "clip-settings at 85%".
                QTest::addRow("%s at %d%%", qPrintable(formName(form)), int(std::lround(scale * 100))) << form << scale;
            }
        }
    }
    void noTextIsCut()
    {
        QFETCH(Form, form);
        QFETCH(double, scale);
        Home h(scale);
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        h.settle();
        OverlayDialog* dialog = h.open(form);
        QVERIFY(dialog);
        // Waits until no rebuild is pending, then processEvents lets layouts settle before any
        // text is measured.
        QTRY_VERIFY(!h.probe().rebuildPending());
        QCoreApplication::processEvents();
        const QStringList cut = fixtures::cutTexts(dialog->card());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("\n"))));
        // Every control of the body can be scrolled into view on the card.
        auto* body = dialog->card()->findChild<QScrollArea*>();
        QVERIFY(body);
        const QStringList unreachable = fixtures::unreachableInScroll(body, dialog->card());
        QVERIFY2(unreachable.isEmpty(), qPrintable(unreachable.join(QStringLiteral("\n"))));
        // Screenshots cover only 100% and 160%; names look like
        // "settings-dialog-1280x820-scale-1.6.png".
        if (scale != 0.85)
            saveShot(&h.window, QStringLiteral("%1-1280x820-scale-%2.png").arg(formName(form)).arg(scale));
        dialog->reject();
    }

    // In smaller windows down to the smallest, every control of the
    // settings dialog still scrolls into view on its card.
    void settingsScrollsIntoViewInSmallWindows_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<double>("scale");
        for (const QSize size : {QSize(800, 600), QSize(480, 320)}) {
            for (double scale : {1.0, 1.6})
                QTest::addRow("%dx%d at %d%%", size.width(), size.height(), int(std::lround(scale * 100)))
                    << size << scale;
        }
    }
    void settingsScrollsIntoViewInSmallWindows()
    {
        QFETCH(QSize, window);
        QFETCH(double, scale);
        Home h(scale);
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        h.settle();
        // The window shrinks after settling, and QTRY waits for the new size before the dialog
        // opens, so the card is laid out for that size.
        h.window.resize(window);
        QTRY_COMPARE(h.window.size(), window);
        OverlayDialog* dialog = h.open(Form::settings);
        QVERIFY(dialog);
        QTRY_VERIFY(!h.probe().rebuildPending());
        QCoreApplication::processEvents();
        auto* body = dialog->card()->findChild<QScrollArea*>();
        QVERIFY(body);
        const QStringList unreachable = fixtures::unreachableInScroll(body, dialog->card());
        QVERIFY2(unreachable.isEmpty(), qPrintable(unreachable.join(QStringLiteral(", "))));
        dialog->reject();
    }

    // The link at the foot of the settings dialog keeps its address whole
    // in its tooltip whenever it is shortened.
    void settingsLinkShowsItsAddress_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("100%") << 1.0;
        QTest::newRow("160%") << 1.6;
    }
    void settingsLinkShowsItsAddress()
    {
        QFETCH(double, scale);
        Home h(scale);
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        h.settle();
        QVERIFY(h.open(Form::settings));
        auto* d = h.window.findChild<UiSettingsDialog*>();
        QVERIFY(d);
        QPushButton* link = d->homePageButton();
        QCOMPARE(link->toolTip(), makerHomePage());
        // The shown text is either the whole address or a shortened form ending in an ellipsis
        // character.
        QVERIFY2(link->text() == makerHomePage() || link->text().endsWith(QChar(0x2026)), qPrintable(link->text()));
        // The button is at least as wide as its size hint, so the text it shows is not cut
        // further.
        QVERIFY(link->width() >= link->sizeHint().width());
    }
};

QTEST_MAIN(TestFormDialogTexts)
#include "test_form_dialog_texts.moc"
