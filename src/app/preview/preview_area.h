#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QWidget>

#include "app/preview/preview_logic.h"

class QLabel;
class QWheelEvent;

namespace pellorin {

class ElidedLabel;

// What the preview area paints.
struct PreviewAreaModel {
    preview::PreviewContent content = preview::PreviewContent::prompt;
    // The busy layer while a file loads.
    bool loading = false;
    // The name of the clip whose preview runs, for the badge.
    std::optional<QString> clipPreviewName;
    // A native dialog is up: the prompt neither opens another nor looks clickable.
    bool nativeDialogOpen = false;

    bool operator==(const PreviewAreaModel&) const = default;
};

// What the area's pointer events call.
struct PreviewAreaActions {
    std::function<void()> promptClicked;
    // A press anywhere on the area.
    std::function<void()> pressed;
    std::function<void(QWheelEvent*)> wheel;
};

// The preview's clipped black rectangle and its layers, bottom to top: the
// content (the video surface or a text), the busy layer, the clip preview
// badge.
class PreviewArea : public QWidget {
    Q_OBJECT
public:
    explicit PreviewArea(PreviewAreaActions actions, QWidget* parent = nullptr);

    // The video surface, made a child that fills the area.
    void setSurface(QWidget* surface);
    void setModel(const PreviewAreaModel& model);
    const PreviewAreaModel& model() const { return m_model; }

    // The parts, for tests.
    QLabel* messageLabel() const { return m_message; }
    QWidget* busyLayer() const { return m_busy; }
    QWidget* badge() const { return m_badge; }
    ElidedLabel* badgeText() const { return m_badgeText; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeLayers();
    void applyFonts();

    PreviewAreaActions m_actions;
    PreviewAreaModel m_model;
    bool m_modelSet = false;
    double m_textScale = 0;
    QWidget* m_surface = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_busy = nullptr;
    QWidget* m_spinner = nullptr;
    QWidget* m_badge = nullptr;
    QLabel* m_badgeIcon = nullptr;
    ElidedLabel* m_badgeText = nullptr;
};

}  // namespace pellorin
