#pragma once

// The home screen for the clip list's tests: built on a memory store, with
// no FFmpeg and no preview.

#include <QTemporaryDir>
#include <QTest>

#include "app/home/pellorin_home.h"
#include "app/widgets/overlay_dialog.h"
#include "support/home_fixture.h"
#include "support/home_probe.h"
#include "support/memory_settings_store.h"

namespace fixtures {

// A shown home screen with media "loaded": an input path and a probed
// duration, so clips can be added.
struct ClipHome {
    QTemporaryDir programDir;
    std::shared_ptr<MemorySettingsStore> store = std::make_shared<MemorySettingsStore>();
    std::unique_ptr<pellorin::PellorinHome> home;

    explicit ClipHome(std::chrono::microseconds mediaDuration = std::chrono::seconds(60), bool show = true)
    {
        home = std::make_unique<pellorin::PellorinHome>(homeEnvironment(programDir.path(), store));
        home->resize(1280, 800);
        if (mediaDuration > std::chrono::microseconds(0)) {
            probe().loadedMedia(QStringLiteral("/media/holiday.mp4"));
            probe().seedMediaInfo(pellorin::MediaInfo(
                pellorin::MediaInfo::Fields{.path = QStringLiteral("/media/holiday.mp4"), .duration = mediaDuration}));
        }
        if (show) {
            home->show();
            settle();
        }
    }

    pellorin::PellorinHomeProbe probe() { return pellorin::PellorinHomeProbe{*home}; }

    // Lets the posted refresh run.
    void settle() { probe().settle(); }

    QList<pellorin::OverlayDialog*> dialogs() { return pellorin::OverlayDialog::openDialogs(home.get()); }
};

inline pellorin::ClipItem makeClip(const QString& id, std::chrono::microseconds start, std::chrono::microseconds end,
                                   const QString& name = {})
{
    return pellorin::ClipItem(
        pellorin::ClipItem::Fields{.id = id, .start = start, .end = end, .name = name.isEmpty() ? id : name});
}

}  // namespace fixtures
