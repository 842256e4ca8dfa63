#pragma once

#include <functional>
#include <optional>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QString>

#include "app/clips/clip_card.h"

class QPropertyAnimation;

namespace pellorin {

// The scrolling list of clip cards. Cards are kept by clip id: a refresh
// reuses the card of each id, moves it to its clip's place, builds cards
// only for the clips in view and a screen either side, and removes the
// cards of clips that are gone or far out of view. A card is reordered by
// dragging one of its passive parts within the list (no drag and drop).
class ClipListView : public QScrollArea {
    Q_OBJECT
public:
    struct Row {
        QString clipId;
        bool hasMessage = false;  // a message line makes the card taller
    };

    explicit ClipListView(QWidget* parent = nullptr);

    void setActions(ClipCardActions actions) { m_actions = std::move(actions); }
    // What the card of a row shows; asked only for built cards. Nothing
    // when the clip is no longer there (the rows are from the last refresh).
    void setModelSource(std::function<std::optional<ClipCardModel>(int index, const QString& clipId)> source)
    {
        m_modelSource = std::move(source);
    }
    void setScale(double scale);

    // The rows in list order, then one refresh pass.
    void setRows(const QList<Row>& rows);
    // Places the cards and pushes the models into the built ones.
    void refresh();

    ClipCard* cardFor(const QString& clipId) const { return m_cards.value(clipId); }
    QList<ClipCard*> builtCards() const;
    int rowCount() const { return int(m_rows.size()); }
    // The top of a row's card in the list's content, and its height.
    int rowTop(int index) const;
    int rowHeight(int index) const;
    // Scrolls so that the row's card lies in the middle of the viewport.
    void revealRow(int index, bool animated);
    bool isDragging() const { return m_dragClipId.has_value(); }

signals:
    void cardBuilt(const QString& clipId, ClipCard* card);
    // A reorder drag picked the card up; it ends in reorderRequested (the
    // new index counts positions before the card's removal) or nothing.
    void dragStarted(const QString& clipId);
    void reorderRequested(int oldIndex, int newIndex);
    void scrolled(int offset);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    // The viewport narrows when the scroll bar appears: the cards follow.
    bool viewportEvent(QEvent* event) override;

private:
    int estimatedHeight(bool hasMessage, bool narrow) const;
    void layoutRows();
    void updateWindow();
    ClipCard* buildCard(int index);
    void onDragStarted(const QString& clipId, QPoint globalPos, QPoint pressOffset);
    void onDragMoved(const QString& clipId, QPoint globalPos);
    void onDragFinished(const QString& clipId, QPoint globalPos, bool dropped);
    void endDrag();
    int dropIndexAt(int contentY) const;
    // Where a row's card stands: its own place, or during a reorder drag
    // the place it takes while the others make room at the drop slot.
    int shownTop(int index) const;
    // Moves the built cards other than the dragged one to their shown places.
    void placeAroundDrag();

    ClipCardActions m_actions;
    std::function<std::optional<ClipCardModel>(int, const QString&)> m_modelSource;
    double m_scale = 1.0;
    QWidget* m_content = nullptr;
    QList<Row> m_rows;
    QHash<QString, int> m_indexById;
    QList<int> m_tops;     // per row, then the total height at the end
    QList<int> m_heights;  // per row
    QHash<QString, ClipCard*> m_cards;
    // Measured heights of a card by (has message, narrow), at m_scale.
    mutable QHash<int, int> m_measured;
    QPointer<QPropertyAnimation> m_scrollAnimation;
    bool m_refreshing = false;
    bool m_refreshAgain = false;

    std::optional<QString> m_dragClipId;
    int m_dragOldIndex = -1;
    int m_dragPressOffsetY = 0;
    int m_dragContentY = 0;
    int m_dragSlot = -1;  // where the dragged card would land, after its removal
    // The dragged card as it stands under the others' height at the start of
    // the drag: its row's height and the gap after it.
    int m_dragRowSpan = 0;
};

}  // namespace pellorin
