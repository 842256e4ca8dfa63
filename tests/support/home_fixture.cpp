/*
 * Builds the environment a screen test's home starts with, and a fixture that shows such a home in
 * the application window. The constructor fills unset parts of the setup with its own scripted
 * dialogs and a player factory that records the fake it makes. It then writes any seeded settings
 * to the store, builds the home from homeEnvironment and shows the window, which the key and
 * dialog helpers then act on.
 */
#include "support/home_fixture.h"

#include <QApplication>
#include <QTest>

namespace fixtures {

using namespace pellorin;

HomeEnvironment homeEnvironment(const QString& programDir, std::shared_ptr<SettingsStore> store, const HomeSetup& setup)
{
    HomeEnvironment env;
    const bool preview = setup.preview;
    // The flag is captured by value, so the lambda does not hold on to `setup` after this returns.
    env.previewAvailable = [preview] { return preview; };
    if (preview) {
        env.createPlayer = setup.createPlayer ? setup.createPlayer
                                              : [] { return std::unique_ptr<PreviewPlayer>(new FakePreviewPlayer); };
    }
    env.dialogs = setup.dialogs;
    // With nullopt, `displays` stays unset.
    if (setup.visibleSize) {
        const QSizeF visible = *setup.visibleSize;
        env.displays = [visible] {
            return QList<DisplayInfo>{DisplayInfo{
                .id = "main", .size = QSizeF(1920, 1080), .visiblePosition = QPointF(0, 0), .visibleSize = visible}};
        };
    }
    env.settingsStore = std::move(store);
    env.programSearch =
        ProgramSearchEnvironment{.executableDirectory = programDir, .path = setup.programPath, .programFolders = {}};
    return env;
}

HomeFixture::HomeFixture(HomeSetup setup, QSize size)
{
    // These defaults must be filled before homeEnvironment runs, since it copies them from
    // `setup`.
    if (!setup.dialogs) setup.dialogs = dialogs;
    if (setup.settings)
        store->write(SettingsRepository::settingsKey, QString::fromStdString(setup.settings->toJson().dump()));
    if (setup.preview && !setup.createPlayer) {
        // `player` stays null until the home calls this factory.
        setup.createPlayer = [this]() -> std::unique_ptr<PreviewPlayer> {
            auto made = std::make_unique<FakePreviewPlayer>();
            player = made.get();
            return made;
        };
    }
    home = new PellorinHome(homeEnvironment(programDir.path(), store, setup));
    window.setHome(home);
    window.setGeometry(0, 0, size.width(), size.height());
    window.show();
}

bool HomeFixture::answer(const QString& label)
{
    const QList<OverlayDialog*> open = openDialogs();
    if (open.isEmpty()) return false;
    // Only the topmost dialog is searched; a matching button lower down is not clicked.
    for (QPushButton* button : open.back()->actionButtons()) {
        if (button->text() == label) {
            button->click();
            return true;
        }
    }
    return false;
}

void HomeFixture::press(Qt::Key key, Qt::KeyboardModifiers mods, const QString& text)
{
    QTest::sendKeyEvent(QTest::Click, window.windowHandle(), key, text, mods);
}

void HomeFixture::type(const QString& text)
{
    // Each character becomes a key click mapped from its Latin-1 code, carrying the character as
    // its text.
    for (QChar c : text) press(Qt::Key(QTest::asciiToKey(c.toLatin1())), Qt::NoModifier, QString(c));
}

bool HomeFixture::focusEditor()
{
    window.activateWindow();
    // Focus is set only once the window is active; otherwise this returns false.
    if (!QTest::qWaitForWindowActive(&window)) return false;
    probe().editor()->setFocus(Qt::OtherFocusReason);
    return QApplication::focusWidget() == probe().editor();
}

}  // namespace fixtures
