#pragma once

#include <QObject>

namespace pellorin {

// The preview player as the home screen drives it. The playback library's
// player implements it; tests use a fake.
class PreviewPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PreviewPlayer() override;

    // Volume in percent, 0 to 100; does not wait for the player.
    virtual void setVolume(double volume) = 0;
};

}  // namespace pellorin
