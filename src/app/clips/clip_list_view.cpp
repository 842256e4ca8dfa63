/*
 * Lays out a scrolling column of ClipCards, building cards only near the view, and runs their
 * reorder drag. setRows() stores the rows and indexes them by id. refresh() drops the cards of ids
 * that are gone, computes row tops in layoutRows() and builds, keeps or deletes cards around the
 * scroll offset in updateWindow(). A card's height is measured once per kind (message or not,
 * narrow or not) and used for every row of that kind; before that it is an estimate. During a drag
 * the card follows the pointer while shownTop() moves the others to make room; on drop the view
 * emits reorderRequested and leaves the move itself to its owner.
 */
#include "app/clips/clip_list_view.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QScrollBar>

namespace pellorin {

namespace {

// Not scaled: each card is the viewport width less this on both sides.
constexpr int kSideMargin = 12;
// Multiplied by the interface scale wherever it is used.
constexpr int kGap = 8;
constexpr int kRevealMs = 220;
// Pixels near the list's top or bottom edge where a reorder drag scrolls.
constexpr int kDragScrollZone = 24;
// Applied once per pointer move inside the zone, so the list scrolls only while the pointer keeps
// moving.
constexpr int kDragScrollStep = 12;

int heightKey(bool hasMessage, bool narrow)
{
    // Bit 0 is the message, bit 1 the narrow layout: a narrow card with a message is kind 3.
    return (hasMessage ? 1 : 0) | (narrow ? 2 : 0);
}

bool holdsFocus(const QWidget* card)
{
    const QWidget* focus = card->window() ? card->window()->focusWidget() : nullptr;
    // Cards that hold the keyboard focus survive being far out of view, so scrolling does not
    // destroy a field being edited.
    return focus && card->isAncestorOf(focus);
}

}  // namespace

ClipListView::ClipListView(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("clipListView"));
    setFrameShape(QFrame::NoFrame);
    // The content's size is set by layoutRows from the row heights, not by the scroll area.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("clipListContent"));
    m_content->setAutoFillBackground(false);
    setWidget(m_content);
    viewport()->setAutoFillBackground(false);
}

void ClipListView::setScale(double scale)
{
    if (scale == m_scale) return;
    m_scale = scale;
    // Heights measured at the old scale no longer apply; rows go back to estimates until cards are
    // measured again. This does not refresh by itself.
    m_measured.clear();
}

QList<ClipCard*> ClipListView::builtCards() const
{
    return m_cards.values();
}

int ClipListView::rowTop(int index) const
{
    // Out of range gives 0; m_tops matches m_rows after the refresh that setRows runs.
    return index >= 0 && index < m_rows.size() ? m_tops[index] : 0;
}
int ClipListView::rowHeight(int index) const
{
    return index >= 0 && index < m_rows.size() ? m_heights[index] : 0;
}

int ClipListView::estimatedHeight(bool hasMessage, bool narrow) const
{
    const auto found = m_measured.constFind(heightKey(hasMessage, narrow));
    // Example estimate: a narrow card with a message at scale 1.5 is (200 + 18) × 1.5 = 327.
    if (found != m_measured.constEnd()) return *found;
    // Until a card of this kind is measured.
    return qRound(((narrow ? 200 : 160) + (hasMessage ? 18 : 0)) * m_scale);
}

void ClipListView::setRows(const QList<Row>& rows)
{
    m_rows = rows;
    m_indexById.clear();
    m_indexById.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i) m_indexById.insert(m_rows[i].clipId, i);
    refresh();
}

void ClipListView::layoutRows()
{
    const int cardWidth = std::max(0, viewport()->width() - 2 * kSideMargin);
    const bool narrow = ClipCard::narrowAt(cardWidth, m_scale);
    const int gap = qRound(kGap * m_scale);
    // One entry more than the rows, for the total height.
    m_tops.resize(m_rows.size() + 1);
    m_heights.resize(m_rows.size());
    int y = 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        m_tops[i] = y;
        m_heights[i] = estimatedHeight(m_rows[i].hasMessage, narrow);
        y += m_heights[i] + gap;
    }
    // The last row has no gap after it; an empty list gives max(0, -gap) = 0.
    m_tops[m_rows.size()] = std::max(0, y - gap);
    const QSize size(viewport()->width(), m_tops[m_rows.size()]);
    if (m_content->size() != size) m_content->resize(size);
}

ClipCard* ClipListView::buildCard(int index)
{
    // Every card points at the view's one m_actions, so a later setActions also reaches cards
    // already built.
    auto* card = new ClipCard(&m_actions, m_content);
    const QString id = m_rows[index].clipId;
    connect(card, &ClipCard::dragStarted, this, &ClipListView::onDragStarted);
    connect(card, &ClipCard::dragMoved, this, &ClipListView::onDragMoved);
    connect(card, &ClipCard::dragFinished, this, &ClipListView::onDragFinished);
    m_cards.insert(id, card);
    return card;
}

void ClipListView::refresh()
{
    // A refresh reached from inside another one, for instance from a cardBuilt handler, is
    // deferred; the outer call runs it once it ends.
    if (m_refreshing) {
        m_refreshAgain = true;
        return;
    }
    m_refreshing = true;
    m_refreshAgain = false;
    // Cards of clips no longer in the list go.
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (!m_indexById.contains(it.key())) {
            // The drag state must not name a card about to be deleted.
            if (m_dragClipId == it.key()) endDrag();
            delete it.value();
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }
    // Two passes at most: a card built in the first may measure a height
    // that moves the others.
    for (int pass = 0; pass < 2; ++pass) {
        layoutRows();
        const QHash<int, int> before = m_measured;
        updateWindow();
        // Stops when no new kind was measured. Each kind is measured only once, so the second pass
        // at most applies the heights the first one found.
        if (m_measured == before) break;
    }
    m_refreshing = false;
    if (std::exchange(m_refreshAgain, false)) refresh();
}

bool ClipListView::viewportEvent(QEvent* event)
{
    const bool handled = QScrollArea::viewportEvent(event);
    // After the base handling, so the viewport already has its new size.
    if (event->type() == QEvent::Resize) refresh();
    return handled;
}

void ClipListView::updateWindow()
{
    // rowAt below needs at least one row.
    if (m_rows.isEmpty()) {
        for (ClipCard* card : std::as_const(m_cards)) delete card;
        m_cards.clear();
        return;
    }
    // A zero-height viewport still gets a window of at least one pixel per screen.
    const int viewHeight = std::max(1, viewport()->height());
    const int offset = verticalScrollBar()->value();
    // Built: the rows in view and a screen either side; kept: one more.
    const auto rowAt = [this](int y) {
        const auto it = std::upper_bound(m_tops.begin(), m_tops.end() - 1, y);
        // The row whose top is the last one not above y. With tops 0, 168, 336 (total 496) and y =
        // 200, upper_bound stops at 336, giving row 1. A negative y clamps to row 0.
        return std::clamp(int(it - m_tops.begin()) - 1, 0, int(m_rows.size()) - 1);
    };
    // Offset 1000 and view 500: cards are built for rows covering 500 to 2000 and kept from 0 to
    // 2500, so a card is not rebuilt as soon as it leaves the build range.
    const int buildFirst = rowAt(offset - viewHeight);
    const int buildLast = rowAt(offset + 2 * viewHeight);
    const int keepFirst = rowAt(offset - 2 * viewHeight);
    const int keepLast = rowAt(offset + 3 * viewHeight);

    for (auto it = m_cards.begin(); it != m_cards.end();) {
        const int index = m_indexById.value(it.key());
        const bool far = index < keepFirst || index > keepLast;
        // The dragged card stays however far the drag has taken it.
        if (far && m_dragClipId != it.key() && !holdsFocus(it.value())) {
            delete it.value();
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }

    const int cardWidth = std::max(0, viewport()->width() - 2 * kSideMargin);
    const bool narrow = ClipCard::narrowAt(cardWidth, m_scale);
    const auto place = [&](int index, ClipCard* card, bool isNew) {
        // The width is set first so that the card lays out at the width it will have before its
        // height is measured.
        card->resize(cardWidth, card->height());
        if (m_modelSource) {
            if (const std::optional<ClipCardModel> model = m_modelSource(index, m_rows[index].clipId))
                card->setModel(*model);
        }
        const int key = heightKey(m_rows[index].hasMessage, narrow);
        // Only the first card of each kind is measured; later cards of that kind get the same
        // height, whatever they hold.
        if (!m_measured.contains(key)) m_measured.insert(key, card->sizeHint().height());
        const int height = m_heights[index];
        // The dragged card keeps the y its pointer gave it; every other card takes its shown
        // place, which makes room during a drag.
        const int y = m_dragClipId == m_rows[index].clipId ? card->y() : shownTop(index);
        card->setGeometry(kSideMargin, y, cardWidth, height);
        if (isNew) {
            card->show();
            emit cardBuilt(m_rows[index].clipId, card);
        }
    };
    // The copy is taken before building, so the loop below places only older cards and new ones
    // are not placed twice.
    const QHash<QString, ClipCard*> kept = m_cards;
    for (int index = buildFirst; index <= buildLast; ++index) {
        if (!m_cards.contains(m_rows[index].clipId)) place(index, buildCard(index), true);
    }
    for (auto it = kept.begin(); it != kept.end(); ++it) place(m_indexById.value(it.key()), it.value(), false);
    if (m_dragClipId) {
        // Keeps the dragged card drawn above any card built after it.
        if (ClipCard* dragged = m_cards.value(*m_dragClipId)) dragged->raise();
    }
}

void ClipListView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    refresh();
}

void ClipListView::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    // Scrolling only updates the window; a scroll that happens during a refresh is left to that
    // refresh. The flag also defers any refresh asked for meanwhile to the check below.
    if (!m_refreshing && dy != 0) {
        m_refreshing = true;
        updateWindow();
        m_refreshing = false;
        if (std::exchange(m_refreshAgain, false)) refresh();
    }
    emit scrolled(verticalScrollBar()->value());
}

void ClipListView::revealRow(int index, bool animated)
{
    if (index < 0 || index >= m_rows.size()) return;
    QScrollBar* bar = verticalScrollBar();
    // Centres the row, clamped to the scroll range: top 400, height 160 and viewport 300 give 400
    // + 80 − 150 = 330.
    const int target =
        std::clamp(m_tops[index] + m_heights[index] / 2 - viewport()->height() / 2, 0, std::max(bar->maximum(), 0));
    // The QPointer is null once a finished animation has deleted itself.
    if (m_scrollAnimation) m_scrollAnimation->stop();
    if (!animated || bar->value() == target) {
        bar->setValue(target);
        return;
    }
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(kRevealMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    m_scrollAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// ---------------------------------------------------------------- Reorder drag

void ClipListView::onDragStarted(const QString& clipId, QPoint globalPos, QPoint pressOffset)
{
    // A drag from a card whose clip is no longer in the rows never starts.
    if (!m_indexById.contains(clipId)) return;
    m_dragClipId = clipId;
    m_dragOldIndex = m_indexById.value(clipId);
    m_dragPressOffsetY = pressOffset.y();
    // Kept in content coordinates so that scrolling during the drag does not shift the grab.
    m_dragContentY = m_content->mapFromGlobal(globalPos).y();
    m_dragSlot = m_dragOldIndex;
    // The dragged row's height plus one gap: what the others close up by and then open at the
    // slot.
    m_dragRowSpan = m_heights[m_dragOldIndex] + qRound(kGap * m_scale);
    if (ClipCard* card = m_cards.value(clipId)) card->raise();
    emit dragStarted(clipId);
}

void ClipListView::onDragMoved(const QString& clipId, QPoint globalPos)
{
    if (m_dragClipId != clipId) return;
    ClipCard* card = m_cards.value(clipId);
    if (!card || !m_indexById.contains(clipId)) {
        endDrag();
        return;
    }
    const int viewY = viewport()->mapFromGlobal(globalPos).y();
    // setValue clamps to the bar's range, so scrolling past either end does nothing.
    if (viewY < kDragScrollZone) verticalScrollBar()->setValue(verticalScrollBar()->value() - kDragScrollStep);
    if (viewY > viewport()->height() - kDragScrollZone)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + kDragScrollStep);
    m_dragContentY = m_content->mapFromGlobal(globalPos).y();
    // The press offset keeps the grabbed point under the pointer; the clamp keeps the card inside
    // the content.
    const int top = std::clamp(m_dragContentY - m_dragPressOffsetY, 0, std::max(0, m_content->height() - card->height()));
    card->move(card->x(), top);
    // The slot is chosen by the card's centre, not by the pointer.
    const int slot = dropIndexAt(top + card->height() / 2);
    if (slot != m_dragSlot) {
        m_dragSlot = slot;
        placeAroundDrag();
    }
}

int ClipListView::shownTop(int index) const
{
    if (index < 0 || index >= m_tops.size()) return 0;
    // Without a drag every card stands at its own place.
    if (!m_dragClipId || m_dragOldIndex < 0 || m_dragOldIndex >= m_heights.size() || index == m_dragOldIndex)
        return m_tops[index];
    // The others close up over the dragged card's row, then open a row of
    // its height at the slot where it would land.
    const int position = index < m_dragOldIndex ? index : index - 1;
    // Example: dragging row 1 with span 170 to slot 2. Row 2 (position 1) moves up by 170 into the
    // freed row; row 3 (position 2, not below the slot) stays at its own top, leaving a gap of 170
    // above it.
    const int closed = index < m_dragOldIndex ? m_tops[index] : m_tops[index] - m_dragRowSpan;
    return position >= m_dragSlot ? closed + m_dragRowSpan : closed;
}

void ClipListView::placeAroundDrag()
{
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
        if (it.key() == m_dragClipId) continue;
        const auto found = m_indexById.constFind(it.key());
        if (found == m_indexById.constEnd()) continue;
        ClipCard* card = it.value();
        const int top = shownTop(*found);
        if (card->y() != top) card->move(card->x(), top);
    }
}

int ClipListView::dropIndexAt(int centreY) const
{
    // The place among the other cards, counted after the card's removal.
    int slot = 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (i == m_dragOldIndex) continue;
        // Rows run top to bottom, so the first centre at or below the card ends the count.
        if (m_tops[i] + m_heights[i] / 2 < centreY) ++slot;
        else break;
    }
    return slot;
}

void ClipListView::onDragFinished(const QString& clipId, QPoint globalPos, bool dropped)
{
    if (m_dragClipId != clipId) return;
    const auto found = m_indexById.constFind(clipId);
    ClipCard* card = m_cards.value(clipId);
    if (!dropped || found == m_indexById.constEnd() || !card) {
        endDrag();
        refresh();
        return;
    }
    // A last move to the release point, which may also scroll and change the slot.
    onDragMoved(clipId, globalPos);
    // The rows may have changed during the drag, so the clip's index is read again.
    m_dragOldIndex = *found;
    const int slot = dropIndexAt(card->y() + card->height() / 2);
    const int oldIndex = m_dragOldIndex;
    endDrag();
    refresh();
    // Converts the slot, counted without the card, into an index counted with it: from old index
    // 1, slot 2 gives 3 and slot 0 gives 0. A slot equal to the old index gives old + 1, just
    // after the card itself, so the order stays as it was.
    const int newIndex = slot >= oldIndex ? slot + 1 : slot;
    // Emitted after the refresh, so every card stands at its own place before the owner moves the
    // clip.
    emit reorderRequested(oldIndex, newIndex);
}

void ClipListView::endDrag()
{
    // The cards go back to their own places at the refresh that follows.
    m_dragClipId.reset();
    // -1 and an empty id make shownTop return each row's own place.
    m_dragOldIndex = -1;
    m_dragSlot = -1;
    m_dragRowSpan = 0;
}

}  // namespace pellorin
