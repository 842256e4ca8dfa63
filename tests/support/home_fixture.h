#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QPushButton>
#include <QSize>
#include <QSizeF>
#include <QTemporaryDir>

#include "app/home/pellorin_home.h"
#include "app/shell/pellorin_app.h"
#include "app/widgets/overlay_dialog.h"
#include "support/fake_player.h"
#include "support/home_probe.h"
#include "support/memory_settings_store.h"
#include "support/scripted_dialogs.h"

namespace fixtures {

// What a screen test's home is made with. By default no preview, one
// 1920x1080 display and the programs looked for in an empty folder (no
// FFmpeg).
struct HomeSetup {
    // Whether the preview is available; its player is `createPlayer`'s, or a
    // fake one when that is unset.
    bool preview = false;
    std::function<std::unique_ptr<pellorin::PreviewPlayer>()> createPlayer;
    // The one display's visible size; nullopt leaves the displays to the
    // screens the platform reports.
    std::optional<QSizeF> visibleSize = QSizeF(1920, 1080);
    // The native dialogs (none: the platform's).
    std::shared_ptr<pellorin::NativeDialogs> dialogs;
    // The search path for programs (empty: none).
    QString programPath;
    // The settings document in the store when the home starts (none: no
    // document, the defaults).
    std::optional<pellorin::AppSettings> settings;
};

// A home environment for a test: the settings in `store`, the programs
// looked for in `programDir`, the rest as `setup` says.
pellorin::HomeEnvironment homeEnvironment(const QString& programDir, std::shared_ptr<pellorin::SettingsStore> store,
                                          const HomeSetup& setup = {});

// A home screen in the application window, shown at 1280x900: the
// settings in memory, the native dialogs scripted, and a fake player when
// the preview is available.
struct HomeFixture {
    QTemporaryDir programDir;
    std::shared_ptr<MemorySettingsStore> store = std::make_shared<MemorySettingsStore>();
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    pellorin::FakePreviewPlayer* player = nullptr;  // the fake player, once made
    pellorin::PellorinApp window;
    pellorin::PellorinHome* home = nullptr;

    explicit HomeFixture(HomeSetup setup = {}, QSize size = QSize(1280, 900));

    pellorin::PellorinHomeProbe probe() { return pellorin::PellorinHomeProbe{*home}; }
    // The overlay dialogs open over the home.
    QList<pellorin::OverlayDialog*> openDialogs() { return pellorin::OverlayDialog::openDialogs(home); }
    // Lets the posted refresh run.
    void settle() { probe().settle(); }
    // Answers the top overlay dialog with its action button named `label`;
    // false when no open dialog has one.
    bool answer(const QString& label);

    // Keys pressed and text typed into the window, as the keyboard sends them.
    void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString());
    void type(const QString& text);
    // The window is active and the editor holds the keyboard focus.
    bool focusEditor();
};

}  // namespace fixtures
