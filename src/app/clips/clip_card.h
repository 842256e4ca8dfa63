#pragma once

#include <chrono>
#include <functional>

#include <QFrame>
#include <QPoint>
#include <QString>

#include "models/clip_item.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QToolButton;

namespace pellorin {

class ElidedLabel;

// What one clip card shows; the card keeps the last one it was given and
// writes only the parts that changed.
struct ClipCardModel {
    QString clipId;
    QString name;
    std::chrono::microseconds start{0};
    std::chrono::microseconds end{0};
    bool enabled = true;
    bool joinedOutput = false;  // the name field is a chapter name
    bool motionCropOn = false;
    bool staticCropOn = false;
    bool selected = false;
    bool exporting = false;  // an export runs: no reorder drags
    QString outputName;      // the output file name preview
    ClipStatus status = ClipStatus::idle;
    double progress = 0.0;
    QString message;
    double scale = 1.0;

    bool operator==(const ClipCardModel&) const = default;
};

// What the card's controls ask for, each naming the clip by id.
struct ClipCardActions {
    std::function<void(const QString&, bool)> setEnabled;
    std::function<void(const QString&, const QString&)> rename;
    std::function<void(const QString&, std::chrono::microseconds)> setStart;
    std::function<void(const QString&, std::chrono::microseconds)> setEnd;
    std::function<void(const QString&)> toggleMotionCrop;
    std::function<void(const QString&)> toggleStaticCrop;
    std::function<void(const QString&)> showSettings;
    std::function<void(const QString&)> remove;
    // A tap on a passive part of the card.
    std::function<void(const QString&)> select;
};

// The 4-pixel progress bar of a card.
class ClipProgressBar : public QWidget {
public:
    explicit ClipProgressBar(QWidget* parent = nullptr);
    void setProgress(double progress);
    double progress() const { return m_progress; }
    QSize sizeHint() const override { return QSize(40, 4); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_progress = 0.0;
};

// The card of one clip in the side panel's list. Its passive parts (the
// background, the duration, the status row, the progress bar, the message)
// select the clip on a tap and start a reorder drag when the pointer moves
// with the button held; the card reports the drag, the list moves it.
class ClipCard : public QFrame {
    Q_OBJECT
public:
    // Below this content width (× the interface scale) the duration goes
    // under the Start and End fields.
    static constexpr int wideLayoutWidth = 320;

    ClipCard(const ClipCardActions* actions, QWidget* parent = nullptr);

    void setModel(const ClipCardModel& model);
    const ClipCardModel& model() const { return m_model; }
    const QString& clipId() const { return m_model.clipId; }
    bool isNarrow() const { return m_narrow; }
    // Whether the layout would be narrow at a card width.
    static bool narrowAt(int cardWidth, double scale);

    QCheckBox* enabledBox() const { return m_enabled; }
    QLineEdit* nameField() const { return m_name; }
    QLabel* nameLabel() const { return m_nameLabel; }
    QLineEdit* startField() const { return m_start; }
    QLineEdit* endField() const { return m_end; }
    QToolButton* motionCropButton() const { return m_motionCrop; }
    QToolButton* staticCropButton() const { return m_staticCrop; }
    QToolButton* settingsButton() const { return m_settings; }
    QToolButton* deleteButton() const { return m_delete; }
    ElidedLabel* durationText() const { return m_durationValue; }
    ElidedLabel* outputNameText() const { return m_outputName; }
    QLabel* statusText() const { return m_status; }
    ClipProgressBar* progressBar() const { return m_progress; }
    ElidedLabel* messageText() const { return m_message; }

signals:
    void dragStarted(const QString& clipId, QPoint globalPos, QPoint pressOffset);
    void dragMoved(const QString& clipId, QPoint globalPos);
    // `dropped` false: the drag was given up (no button held any more).
    void dragFinished(const QString& clipId, QPoint globalPos, bool dropped);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void applyScale(double scale);
    void applyTheme();
    void arrangeTimeRow(bool narrow);
    void submitTime(bool start);

    const ClipCardActions* m_actions;
    ClipCardModel m_model;
    bool m_hasModel = false;
    int m_appliedLook = -1;  // ApplicationTheme::applyCount() when its icons were drawn
    bool m_narrow = false;
    bool m_arranged = false;
    qint64 m_shownStartMs = -1;
    qint64 m_shownEndMs = -1;

    QCheckBox* m_enabled = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLineEdit* m_name = nullptr;
    QToolButton* m_motionCrop = nullptr;
    QToolButton* m_staticCrop = nullptr;
    QToolButton* m_settings = nullptr;
    QToolButton* m_delete = nullptr;
    QWidget* m_startBlock = nullptr;
    QLabel* m_startLabel = nullptr;
    QLineEdit* m_start = nullptr;
    QWidget* m_endBlock = nullptr;
    QLabel* m_endLabel = nullptr;
    QLineEdit* m_end = nullptr;
    QWidget* m_durationBlock = nullptr;
    ElidedLabel* m_durationLabel = nullptr;
    ElidedLabel* m_durationValue = nullptr;
    QGridLayout* m_timeGrid = nullptr;
    ElidedLabel* m_outputName = nullptr;
    QLabel* m_status = nullptr;
    ClipProgressBar* m_progress = nullptr;
    ElidedLabel* m_message = nullptr;

    // Press on a passive part, and the reorder drag it started.
    bool m_pressed = false;
    bool m_dragging = false;
    QPoint m_pressPos;
};

}  // namespace pellorin
