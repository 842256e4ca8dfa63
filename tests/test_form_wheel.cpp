#include <QtTest>

#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/crop/clip_settings_dialog.h"
#include "app/export/encoding_settings_dialog.h"
#include "app/export/export_footer.h"
#include "app/settings_dialog/ui_settings_dialog.h"
#include "app/widgets/wheel_guard.h"
#include "support/home_fixture.h"
#include "support/home_probe.h"
#include "support/wheel_input.h"

using namespace pellorin;

namespace {

// The value a control shows, as text: a choice's index, a slider's or a
// spin box's value.
QString valueOf(QWidget* control)
{
    if (auto* combo = qobject_cast<QComboBox*>(control)) return QString::number(combo->currentIndex());
    if (auto* slider = qobject_cast<QAbstractSlider*>(control)) return QString::number(slider->value());
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) return spin->text();
    return {};
}

// The choices, sliders and spin boxes of `form` that are shown.
QList<QWidget*> valueControls(QWidget* form)
{
    QList<QWidget*> found;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        const bool control =
            qobject_cast<QComboBox*>(w) || qobject_cast<QSlider*>(w) || qobject_cast<QAbstractSpinBox*>(w);
        if (control && w->isVisibleTo(form)) found << w;
    }
    return found;
}

// A form taller than its scroll area: a choice, a spin box and a slider
// between spacers, and a second choice added once the form is shown.
struct ScrolledForm {
    QWidget window;
    QLineEdit* field = nullptr;  // holds the focus
    QScrollArea* scroll = nullptr;
    QWidget* body = nullptr;
    QComboBox* combo = nullptr;
    QSpinBox* spin = nullptr;
    QSlider* slider = nullptr;
    QComboBox* later = nullptr;

    explicit ScrolledForm(bool guarded)
    {
        auto* outer = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        outer->addWidget(field);
        scroll = new QScrollArea(&window);
        scroll->setWidgetResizable(true);
        outer->addWidget(scroll);
        body = new QWidget;
        auto* rows = new QVBoxLayout(body);
        const auto gap = [rows] { rows->addSpacing(150); };
        combo = new QComboBox(body);
        combo->addItems({QStringLiteral("Unlocked"), QStringLiteral("16:9"), QStringLiteral("9:16")});
        spin = new QSpinBox(body);
        spin->setRange(0, 1000);
        spin->setValue(500);
        slider = new QSlider(Qt::Horizontal, body);
        slider->setRange(0, 100);
        slider->setValue(50);
        for (QWidget* w : {static_cast<QWidget*>(combo), static_cast<QWidget*>(spin), static_cast<QWidget*>(slider)}) {
            gap();
            rows->addWidget(w);
        }
        gap();
        scroll->setWidget(body);
        if (guarded) guardFormWheel(scroll);
        window.resize(300, 250);
        window.show();
        // Made after the guard: the guard follows what the form gains.
        later = new QComboBox(body);
        later->addItems({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
        later->setCurrentIndex(1);
        rows->addWidget(later);
        gap();
        later->show();
        field->setFocus();
    }

    QWidget* control(const QString& kind) const
    {
        if (kind == QLatin1String("choice")) return combo;
        if (kind == QLatin1String("spin box")) return spin;
        if (kind == QLatin1String("slider")) return slider;
        return later;
    }
};

// Opens `which` dialog over `h`'s home: the clip settings of a seeded clip,
// the encoding settings (in the subtitle burn-in mode when it says so), or
// the settings.
FormDialog* openForm(fixtures::HomeFixture& h, const QString& which)
{
    PellorinHomeProbe p = h.probe();
    if (which == QLatin1String("clip settings")) {
        // Every section shown: the crop with its aspect ratio, the motion
        // interpolation's algorithm, the output size.
        const ClipTransformSettings transform({.frameRateMode = ClipFrameRateMode::motionInterpolation,
                                               .cropEnabled = true,
                                               .outputResolutionOverrideEnabled = true});
        p.seedSelected({ClipItem({.id = QStringLiteral("1"),
                                  .start = std::chrono::seconds(0),
                                  .end = std::chrono::seconds(10),
                                  .name = QStringLiteral("One"),
                                  .transform = transform})},
                       1920, 1080);
        p.openClipSettings(0);
        return h.window.findChild<ClipSettingsDialog*>();
    }
    if (which.startsWith(QLatin1String("encoding"))) {
        const ProcessingMode mode =
            which.endsWith(QLatin1String("subtitles")) ? ProcessingMode::burnSubtitles : ProcessingMode::accurateEncode;
        p.updateExportSettings({.mode = mode});
        p.openEncodingSettings();
        return p.encodingDialog();
    }
    p.settingsButton()->click();
    return h.window.findChild<UiSettingsDialog*>();
}

}  // namespace

class FormWheelTest : public QObject {
    Q_OBJECT
private slots:
    void kinds_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"choice", "spin box", "slider", "choice added later"}) QTest::newRow(kind) << kind;
    }

    // Over a control without the focus the wheel scrolls the form and
    // leaves the value; clicked or tabbed into, the control takes the wheel.
    void kinds()
    {
        QFETCH(QString, kind);
        ScrolledForm form(true);
        QVERIFY(QTest::qWaitForWindowExposed(&form.window));
        QWidget* control = form.control(kind);
        QScrollBar* bar = form.scroll->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        form.scroll->ensureWidgetVisible(control);
        const QString value = valueOf(control);

        QVERIFY(!control->hasFocus());
        for (int notches : {-1, 1}) {
            const int scrolled = bar->value();
            QWidget* under = fixtures::turnWheel(control, notches);
            QVERIFY(under == control || control->isAncestorOf(under));
            QCOMPARE(valueOf(control), value);
            QVERIFY(bar->value() != scrolled);
            QVERIFY(!control->hasFocus());
        }

        form.scroll->ensureWidgetVisible(control);
        control->setFocus(Qt::TabFocusReason);
        QVERIFY(control->hasFocus());
        const int scrolled = bar->value();
        fixtures::turnWheel(control, -1);
        QVERIFY(valueOf(control) != value);
        QCOMPARE(bar->value(), scrolled);
    }

    // The wheel reaches the controls: without the guard it turns the choice.
    void unguardedFormTurnsControls()
    {
        ScrolledForm form(false);
        QVERIFY(QTest::qWaitForWindowExposed(&form.window));
        form.scroll->ensureWidgetVisible(form.combo);
        fixtures::turnWheel(form.combo, -1);
        QCOMPARE(form.combo->currentIndex(), 1);
    }

    // Where nothing scrolls, the wheel over an unfocused choice does nothing.
    void nothingToScroll()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* field = new QLineEdit(&window);
        layout->addWidget(field);
        auto* combo = new QComboBox(&window);
        combo->addItems({QStringLiteral("A"), QStringLiteral("B")});
        layout->addWidget(combo);
        guardFormWheel(&window);
        window.show();
        field->setFocus();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        fixtures::turnWheel(combo, -1);
        QCOMPARE(combo->currentIndex(), 0);
        QVERIFY(!combo->hasFocus());
    }

    void dialogs_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<int>("least");  // controls the body shows at the least
        QTest::newRow("clip settings") << "clip settings" << 4;
        QTest::newRow("encoding settings") << "encoding settings" << 4;
        QTest::newRow("encoding settings, subtitles") << "encoding settings, subtitles" << 5;
        QTest::newRow("settings") << "settings" << 7;
    }

    // The wheel over every choice and slider of a dialog's scrolled body, at
    // the default window size, scrolls the body and changes no value.
    void dialogs()
    {
        QFETCH(QString, which);
        QFETCH(int, least);
        fixtures::HomeFixture h({}, QSize(1280, 820));
        PellorinHomeProbe p = h.probe();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        h.settle();
        FormDialog* form = openForm(h, which);
        QVERIFY(form);
        QScrollArea* scroll = form->scrollArea();
        QScrollBar* bar = scroll->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        const QList<QWidget*> controls = valueControls(scroll->widget());
        QVERIFY2(controls.size() >= least, qPrintable(QString::number(controls.size())));
        const ExportSettings settings = p.exportSettings();
        const QList<ClipItem> clips = p.clips();
        const UiSettingsValues values = p.values();

        for (QWidget* control : controls) {
            const QString name = QStringLiteral("%1 %2").arg(control->metaObject()->className(), control->objectName());
            scroll->ensureWidgetVisible(control);
            const QString value = valueOf(control);
            const int scrolled = bar->value();
            // Down while the body can go further down, else up.
            const int notches = scrolled < bar->maximum() ? -1 : 1;
            QWidget* under = fixtures::turnWheel(control, notches);
            QVERIFY2(under == control || control->isAncestorOf(under), qPrintable(name));
            QVERIFY2(valueOf(control) == value, qPrintable(name));
            QVERIFY2(bar->value() != scrolled, qPrintable(name));
        }
        QCOMPARE(p.exportSettings(), settings);
        QCOMPARE(p.clips(), clips);
        QCOMPARE(p.values(), values);
        form->cancelButton()->click();
    }

    // The export footer's choices: nothing around them scrolls, and the
    // wheel changes neither them nor the export settings.
    void exportFooter()
    {
        fixtures::HomeFixture h({}, QSize(1280, 820));
        PellorinHomeProbe p = h.probe();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        h.settle();
        const ExportSettings settings = p.exportSettings();
        const QList<QWidget*> choices = valueControls(p.footer());
        QCOMPARE(choices.size(), 2);
        for (QWidget* choice : choices) {
            QVERIFY(choice->isEnabled());
            const QString value = valueOf(choice);
            for (int notches : {-1, 1, -1}) {
                QWidget* under = fixtures::turnWheel(choice, notches);
                QVERIFY(under == choice || choice->isAncestorOf(under));
                QCOMPARE(valueOf(choice), value);
            }
        }
        h.settle();
        QCOMPARE(p.exportSettings(), settings);
    }
};

QTEST_MAIN(FormWheelTest)
#include "test_form_wheel.moc"
