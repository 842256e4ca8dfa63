/*
 * Builds and refreshes the side panel: a fixed-width column holding one styled box with the
 * header, the clip list and the export footer, separated by thin dividers. buildSidePanel creates
 * each Band before calling buildClipList and buildExportFooter, which fill them. Each header
 * button is stored in m_sidePanelUi.buttons with its glyph and an enabled predicate, and
 * refreshSidePanel reapplies both on every refresh. refreshSidePanelHeader uses
 * clips::sidePanelHeaderStacked to decide whether the title and buttons share a row or stack, and
 * rebuilds the header layout only when that choice changes.
 */
#include <QBoxLayout>
#include <QFrame>
#include <QToolButton>

#include "app/clips/clips_logic.h"
#include "app/home/pellorin_home.h"
#include "app/theme/app_theme.h"
#include "app/theme/icons.h"
#include "app/theme/theme_style.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/panel_widgets.h"

namespace pellorin {

namespace {

// The side panel's width and the margins around its header, which together
// give the width the header's title and buttons share.
constexpr int kSidePanelWidth = 520;
constexpr QMargins kSidePanelMargins{7, 14, 14, 14};
constexpr QMargins kSidePanelHeaderMargins{12, 12, 12, 0};
// Example: 520 − 7 − 14 − 12 − 12 = 475 pixels.
constexpr int kSidePanelHeaderWidth = kSidePanelWidth - kSidePanelMargins.left() - kSidePanelMargins.right() -
                                      kSidePanelHeaderMargins.left() - kSidePanelHeaderMargins.right();

QColor onSurface()
{
    return argbColor(ApplicationTheme::current().scheme.onSurface);
}

// %2 fills both the box border and the divider. The list and footer are transparent, so the box
// background shows through them.
QString sidePanelBoxStyleSheet()
{
    const ColorScheme& scheme = ApplicationTheme::current().scheme;
    return QStringLiteral(
               "#sidePanelBox { background: %1; border: 1px solid %2; border-radius: 8px; }"
               "#sidePanelDivider { background: %2; border: none; }"
               "#clipList, #exportFooter { background: transparent; border: none; }")
        .arg(argbColor(scheme.surface).name(QColor::HexArgb), argbColor(scheme.outlineVariant).name(QColor::HexArgb));
}

}  // namespace

// ---------------------------------------------------------------- Side panel

QWidget* PellorinHome::buildSidePanel()
{
    auto* column = new QWidget(m_pageUi.workingArea);
    column->setObjectName(QStringLiteral("sidePanel"));
    column->setFixedWidth(kSidePanelWidth);
    auto* outer = new QVBoxLayout(column);
    outer->setContentsMargins(kSidePanelMargins);
    outer->setSpacing(0);

    auto* box = new Band(QStringLiteral("sidePanelBox"), column);
    m_sidePanelUi.box = box;
    // Styled while empty: a sheet set above built widgets restyles each.
    box->setStyleSheet(sidePanelBoxStyleSheet());
    outer->addWidget(box);
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);

    // The header is built without a parent and then placed into a holder whose layout adds the
    // header margins.
    m_sidePanelUi.header = buildSidePanelHeader();
    auto* headerHolder = new QWidget(box);
    auto* headerLayout = new QVBoxLayout(headerHolder);
    headerLayout->setContentsMargins(kSidePanelHeaderMargins);
    headerLayout->addWidget(m_sidePanelUi.header);
    m_sidePanelUi.header->setParent(headerHolder);
    inner->addWidget(headerHolder);

    // Each call makes a separate 20-pixel holder with a 1-pixel line inset 12 pixels on both
    // sides.
    const auto divider = [box] {
        auto* holder = new QWidget(box);
        holder->setFixedHeight(20);
        auto* layout = new QHBoxLayout(holder);
        layout->setContentsMargins(12, 0, 12, 0);
        auto* line = new QFrame(holder);
        line->setObjectName(QStringLiteral("sidePanelDivider"));
        line->setFixedHeight(1);
        layout->addWidget(line);
        return holder;
    };
    inner->addWidget(divider());
    m_sidePanelUi.clipList = new Band(QStringLiteral("clipList"), box);
    m_sidePanelUi.clipList->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // Stretch 1 gives the clip list all the height left after the header, the dividers and the
    // footer.
    inner->addWidget(m_sidePanelUi.clipList, 1);
    buildClipList();
    inner->addWidget(divider());
    m_sidePanelUi.exportFooter = new Band(QStringLiteral("exportFooter"), box);
    inner->addWidget(m_sidePanelUi.exportFooter);
    buildExportFooter();
    return column;
}

QWidget* PellorinHome::buildSidePanelHeader()
{
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("sidePanelHeader"));
    m_sidePanelUi.title = new ElidedLabel(QString(), header);
    m_sidePanelUi.title->setObjectName(QStringLiteral("sidePanelTitle"));

    // Each entry pairs a tooltip and glyph with the member to run on click and a predicate that
    // decides whether the button is enabled.
    struct Entry {
        const char* tooltip;
        Glyph icon;
        void (PellorinHome::*run)();
        std::function<bool()> enabled;
    };
    const auto always = [] { return true; };
    const Entry entries[] = {
        {"Clear all clips", Glyph::sweep, &PellorinHome::confirmClearAllClips, [this] { return !m_clips.isEmpty(); }},
        {"Save project", Glyph::save, &PellorinHome::saveProject, always},
        {"Load project", Glyph::folderOpen, &PellorinHome::loadProject, always},
        {"Media info", Glyph::info, &PellorinHome::showMediaInfo, [this] { return loadedMedia().probe.has_value(); }},
        {"Add clip", Glyph::add, &PellorinHome::addClip, [this] { return loadedMedia().isLoaded(); }},
        {"Duplicate clip", Glyph::copy, &PellorinHome::duplicateSelectedClip, always},
        {"Encoding settings", Glyph::videoSettings, &PellorinHome::showEncodingSettingsDialog, always},
    };
    for (const Entry& entry : entries) {
        // No glyph is set here; refreshSidePanel sets it in the theme's colour at the current
        // scale.
        QToolButton* button = iconButton(QString::fromLatin1(entry.tooltip), header);
        // The member pointer is captured by value and invoked on this when clicked.
        connect(button, &QToolButton::clicked, this, [this, run = entry.run] { (this->*run)(); });
        m_sidePanelUi.buttons.append({button, entry.icon, entry.enabled});
    }
    return header;
}

void PellorinHome::refreshSidePanel()
{
    // While hidden, the panel skips restyling, the title, the buttons and the clip list.
    m_sidePanelUi.panel->setVisible(m_showSidePanel);
    if (!m_showSidePanel) return;
    // The sheet is reapplied here so that a theme change reaches the box.
    setStyleSheetIfChanged(m_sidePanelUi.box, sidePanelBoxStyleSheet());

    const bool joined = m_exportSettings.exportOutputType() == ExportOutputType::joined;
    // Joined output calls the list Chapters, and separate files call it Clips. The header's width
    // check below measures this text.
    m_sidePanelUi.title->setText(joined ? QStringLiteral("Chapters") : QStringLiteral("Clips"));
    const double scale = clampInterfaceScale(m_interfaceScale);
    m_sidePanelUi.title->setFont(scaledFont(font(), 18, scale, QFont::Bold));

    const int iconSize = qRound(24 * scale);
    for (const SidePanelWidgets::Button& entry : std::as_const(m_sidePanelUi.buttons)) {
        // Enabled states are re-evaluated on each refresh, so they follow clips and media as these
        // change.
        entry.button->setEnabled(entry.enabled());
        setButtonGlyph(entry.button, entry.glyph, onSurface(), iconSize);
    }
    // The title's text and font are set above before the header measures them.
    refreshSidePanelHeader();
    refreshClipList();
}

void PellorinHome::refreshSidePanelHeader()
{
    // The stacking choice is skipped while the panel is hidden.
    if (!m_sidePanelUi.header || !m_sidePanelUi.panel->isVisible()) return;
    // Title and buttons share a row unless the title would not fit.
    const double headerWidth = kSidePanelHeaderWidth;
    // Measured with the label's current font, which refreshSidePanel has just scaled.
    const double titleWidth = QFontMetricsF(m_sidePanelUi.title->font()).horizontalAdvance(m_sidePanelUi.title->text());
    const bool stacked =
        clips::sidePanelHeaderStacked(headerWidth, titleWidth, int(m_sidePanelUi.buttons.size()), m_interfaceScale);
    // An unset property means the first layout; after that the layout is replaced only when the
    // choice flips.
    if (m_sidePanelUi.header->property("stacked").isValid() &&
        m_sidePanelUi.header->property("stacked").toBool() == stacked)
        return;
    m_sidePanelUi.header->setProperty("stacked", stacked);

    // Deleting the layout leaves the title and buttons as the header's children, so they can be
    // re-added to the new one.
    delete m_sidePanelUi.header->layout();
    if (stacked) {
        auto* column = new QVBoxLayout(m_sidePanelUi.header);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        m_sidePanelUi.title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        column->addWidget(m_sidePanelUi.title);
        // Buttons wrap onto right-aligned lines of as many as fit.
        const int buttonWidth = qMax(1, m_sidePanelUi.buttons.first().button->sizeHint().width());
        // Example: buttons 80 pixels wide give 475 / 80 = 5 per line, so seven buttons take a line
        // of 5 and a line of 2.
        const int perLine = qMax(1, int(headerWidth) / buttonWidth);
        for (int start = 0; start < m_sidePanelUi.buttons.size(); start += perLine) {
            auto* line = new QHBoxLayout;
            line->setSpacing(0);
            // The leading stretch pushes each line's buttons to the right.
            line->addStretch(1);
            for (int i = start; i < qMin<int>(start + perLine, m_sidePanelUi.buttons.size()); ++i)
                line->addWidget(m_sidePanelUi.buttons[i].button);
            column->addLayout(line);
        }
    } else {
        auto* row = new QHBoxLayout(m_sidePanelUi.header);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        m_sidePanelUi.title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The title's stretch takes the width the buttons leave.
        row->addWidget(m_sidePanelUi.title, 1);
        for (const SidePanelWidgets::Button& entry : std::as_const(m_sidePanelUi.buttons)) row->addWidget(entry.button);
    }
    // The holder's layout learns the new layout's size.
    m_sidePanelUi.header->updateGeometry();
}

void PellorinHome::toggleSidePanel()
{
    m_showSidePanel = !m_showSidePanel;
    requestRebuild();
    // The flag is persisted after the rebuild is requested.
    persistSettings();
}

}  // namespace pellorin
