#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace pellorin {

class PreviewPlayer;

// A drag of the position slider (or of anything that moves the playhead as
// the slider does): the playhead follows the pointer at once, the player
// gets keyframe seeks at most every 35 ms while the drag lasts, and the
// exact seek comes at the release.
//
// Owns: whether a drag runs, the target not yet sent and the timer that
// sends it. May call: the player (keyframe seeks only) and the hooks it is
// built with, which start a user seek, move the playhead and seek exactly.
class SliderSeek {
public:
    using Micros = std::chrono::microseconds;
    struct Hooks {
        // A slider drag starts: earlier seeks become stale.
        std::function<void()> started;
        // Shows the playhead at a position; gives it as it was kept (clamped).
        std::function<Micros(Micros)> showAt;
        // The player, or none.
        std::function<PreviewPlayer*()> player;
        // The release's exact seek.
        std::function<void(Micros)> released;
    };

    explicit SliderSeek(Hooks hooks);
    ~SliderSeek();

    void begin();
    void update(Micros position);
    void end(Micros position);

    // A new media file: a drag in progress is forgotten, nothing is sent.
    void forgetMedia();
    // The screen ends: nothing more is sent.
    void shutDown();

    bool seeking() const { return m_seeking; }

private:
    friend struct PellorinHomeProbe;  // tests read the drag through it

    Hooks m_hooks;
    bool m_seeking = false;
    std::optional<Micros> m_target;
    std::unique_ptr<QTimer> m_timer;
};

}  // namespace pellorin
