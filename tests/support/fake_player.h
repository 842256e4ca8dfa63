#pragma once

#include <memory>

#include <QList>

#include "playback/preview_player.h"

namespace fixtures {

// What the fake players of one test were told.
struct PlayerLog {
    int created = 0;
    QList<double> volumes;
};

// A preview player that only notes what it is told, in `log`.
class FakePlayer : public pellorin::PreviewPlayer {
public:
    explicit FakePlayer(std::shared_ptr<PlayerLog> log) : m_log(std::move(log)) { ++m_log->created; }
    void setVolume(double volume) override { m_log->volumes.append(volume); }

private:
    std::shared_ptr<PlayerLog> m_log;
};

}  // namespace fixtures
