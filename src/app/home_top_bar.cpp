/*
 * Builds and restyles the home page of PellorinHome: a caption bar, a setup bar with three path
 * fields, two buttons and a status row, a working area with a preview band and a fixed-width side
 * panel, a queue bar, and a drop overlay on top. The build functions create the widgets once and
 * keep them in members; the refresh functions reread the theme, interface scale and state to
 * restyle them, and they can run again, but only after the build has run. The side-panel header
 * switches between a single row and a stacked layout depending on whether its title fits. Handlers
 * for field submits and the panel toggle change state, then call requestRebuild and
 * persistSettings.
 */
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include "app/app_theme.h"
#include "app/caption_bar.h"
#include "app/elided_label.h"
#include "app/icons.h"
#include "app/home_top_bar_logic.h"
#include "app/path_field.h"
#include "app/pellorin_home.h"
#include "app/theme_style.h"
#include "models/timecode.h"

namespace pellorin {

namespace {

// The header width in refreshSidePanelHeader is derived from this and from the margins set in
// buildSidePanel, so a change to either must keep them matching.
constexpr int kSidePanelWidth = 520;

// The overlay shown while files are dragged over the window.
class DropOverlay : public QWidget {
public:
    explicit DropOverlay(QWidget* parent) : QWidget(parent)
    {
        // Mouse events pass through the overlay to the page underneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("dropOverlay"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ThemeData& theme = ApplicationTheme::current();
        QPainter painter(this);
        // A 12 % primary tint, then a 3-px border inset by 1.5 px so that the whole stroke,
        // centred on the path, stays inside the widget.
        painter.fillRect(rect(), withOpacity(theme.scheme.primary, 0.12));
        QPen pen(argbColor(theme.scheme.primary), 3);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
        painter.setFont(scaledFont(font(), 28, ApplicationTheme::currentTextScale(), QFont::Bold));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Drop media to load"));
    }
};

// A band filled with one colour, optionally edged and rounded.
class Band : public QFrame {
public:
    // The object name is the selector the refresh functions' style sheets use, such as #topBar and
    // #sidePanelBox.
    explicit Band(const QString& name, QWidget* parent) : QFrame(parent) { setObjectName(name); }
};

// Tab focus only: clicking one of these buttons does not take the keyboard focus from the editor
// area, which the shortcut handlers rely on.
QToolButton* iconButton(const QString& tooltip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// Reads the theme each time, so icons made during a refresh follow the current scheme.
QColor onSurface() { return argbColor(ApplicationTheme::current().scheme.onSurface); }

}  // namespace

// ---------------------------------------------------------------- Page

void PellorinHome::buildPage()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The editor area holds the keyboard focus so keys reach the shortcut
    // handlers; everything of the page is inside it.
    m_page = new QWidget(this);
    m_page->setObjectName(QStringLiteral("editorArea"));
    m_page->setAccessibleName(QStringLiteral("Pellorin shortcuts"));
    m_page->setFocusPolicy(Qt::StrongFocus);
    m_editorFocusNode = m_page;
    outer->addWidget(m_page);

    auto* page = new QVBoxLayout(m_page);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // Kept as a plain widget pointer; refreshSetupBar casts it back to set its colours.
    auto* caption = new CaptionBar(m_page);
    caption->setCaption(QStringLiteral("Pellorin"));
    m_captionBar = caption;
    page->addWidget(m_captionBar);

    m_topBar = buildSetupBar();
    page->addWidget(m_topBar);

    m_workingArea = new QWidget(m_page);
    m_workingArea->setObjectName(QStringLiteral("workingArea"));
    auto* row = new QHBoxLayout(m_workingArea);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The preview band takes all the width the side panel leaves, since the panel's width is
    // fixed.
    m_previewWorkspace = new Band(QStringLiteral("previewWorkspace"), m_workingArea);
    m_previewWorkspace->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    row->addWidget(m_previewWorkspace, 1);
    m_sidePanel = buildSidePanel();
    row->addWidget(m_sidePanel);
    // Stretch 1 gives the working area every bit of spare height; the caption, top bar and queue
    // bar keep their own heights.
    page->addWidget(m_workingArea, 1);

    m_queueBarFrame = new Band(QStringLiteral("queueBar"), m_page);
    page->addWidget(m_queueBarFrame);

    // Parented to the home widget rather than to the page and kept out of any layout, so it can
    // cover everything; refreshDropOverlay sizes it by hand.
    m_dropOverlay = new DropOverlay(this);
    m_dropOverlay->hide();

    // Both refreshes read the members created above (fields, buttons, side-panel header), so they
    // have to come last.
    refreshSetupBar();
    refreshSidePanel();
}

void PellorinHome::refreshDropOverlay()
{
    // The overlay is not in a layout, so its geometry is reset to the widget's rectangle on every
    // call.
    m_dropOverlay->setGeometry(rect());
    m_dropOverlay->setVisible(m_isDropTargetActive);
    if (m_isDropTargetActive) {
        // Raised so that it stays above sibling widgets that were created after it.
        m_dropOverlay->raise();
        m_dropOverlay->update();
    }
}

// ---------------------------------------------------------------- Top bar

QWidget* PellorinHome::buildSetupBar()
{
    auto* bar = new Band(QStringLiteral("topBar"), m_page);
    auto* rows = new QVBoxLayout(bar);
    rows->setContentsMargins(12, 12, 12, 12);
    rows->setSpacing(8);

    auto* first = new QHBoxLayout;
    first->setSpacing(0);
    m_titleLabel = new QLabel(QStringLiteral("Pellorin"), bar);
    m_titleLabel->setObjectName(QStringLiteral("homeTitle"));
    first->addWidget(m_titleLabel);
    first->addSpacing(20);

    // The input field lists file entries, takes its history from the recent media files, and loads
    // media when text is submitted.
    m_inputPathField = new PathField(
        {.label = QStringLiteral("Input media"),
         .controller = &m_inputPathController,
         .icon = Glyph::film,
         .onBrowse = [this] { pickInputFile(); },
         .onSubmitted = [this](const QString& text) { loadMedia(text); },
         .history = m_appSettings.recentMediaFiles(),
         .onHistorySelected = [this](const QString& path) { selectRecentMediaFile(path); },
         .onClearHistory = [this] { clearRecentMediaFiles(); },
         .showFileEntries = true},
        bar);
    // The fields share the spare width 3:2:2; for example, 700 px of spare width gives the three
    // fields roughly 300, 200 and 200 px.
    first->addWidget(m_inputPathField, 3);
    first->addSpacing(8);

    m_outputFolderField = new PathField(
        {.label = QStringLiteral("Output folder"),
         .controller = &m_outputFolderController,
         .icon = Glyph::folder,
         .onBrowse = [this] { pickOutputFolder(); },
         .onSubmitted = [this](const QString& text) { submitOutputFolder(text); },
         .history = m_appSettings.recentOutputFolders(),
         .onHistorySelected = [this](const QString& folder) { selectRecentOutputFolder(folder); },
         .onClearHistory = [this] { clearRecentOutputFolders(); }},
        bar);
    first->addWidget(m_outputFolderField, 2);
    first->addSpacing(8);

    // Unlike the other two fields, the subtitle field has no history list.
    m_subtitlePathField = new PathField(
        {.label = QStringLiteral("Subtitle SRT"),
         .controller = &m_subtitlePathController,
         .icon = Glyph::subtitles,
         .onBrowse = [this] { pickSubtitleFile(); },
         .onSubmitted = [this](const QString& text) { submitSubtitlePath(text); }},
        bar);
    first->addWidget(m_subtitlePathField, 2);
    first->addSpacing(8);

    m_shortcutsButton = iconButton(QStringLiteral("Keyboard shortcuts"), bar);
    m_shortcutsButton->setObjectName(QStringLiteral("shortcutsButton"));
    connect(m_shortcutsButton, &QToolButton::clicked, this, [this] { showKeyboardShortcuts(); });
    first->addWidget(m_shortcutsButton);
    first->addSpacing(8);

    m_settingsButton = iconButton(QStringLiteral("Settings"), bar);
    m_settingsButton->setObjectName(QStringLiteral("settingsButton"));
    connect(m_settingsButton, &QToolButton::clicked, this, [this] { showUiSettings(); });
    first->addWidget(m_settingsButton);
    rows->addLayout(first);

    auto* status = new QHBoxLayout;
    status->setSpacing(0);
    m_statusIcon = new QLabel(bar);
    m_statusIcon->setObjectName(QStringLiteral("statusIcon"));
    status->addWidget(m_statusIcon);
    status->addSpacing(6);
    m_statusLabel = new ElidedLabel(m_statusText, bar);
    m_statusLabel->setObjectName(QStringLiteral("statusLine"));
    status->addWidget(m_statusLabel, 1);
    // Hidden together with the summary label, so that no 12-px gap is left when there is no
    // summary.
    m_mediaSummarySpacer = new QWidget(bar);
    m_mediaSummarySpacer->setFixedWidth(12);
    status->addWidget(m_mediaSummarySpacer);
    m_mediaSummaryLabel = new ElidedLabel(QString(), bar);
    m_mediaSummaryLabel->setObjectName(QStringLiteral("mediaSummary"));
    status->addWidget(m_mediaSummaryLabel, 1);
    rows->addLayout(status);
    return bar;
}

void PellorinHome::refreshSetupBar()
{
    const ThemeData& theme = ApplicationTheme::current();
    const ColorScheme& scheme = theme.scheme;
    // The clamped scale sizes every font and icon in the bar.
    const double scale = clampInterfaceScale(m_interfaceScale);
    const bool ready = ffmpegReady();

    if (auto* caption = qobject_cast<CaptionBar*>(m_captionBar)) caption->setColors(scheme.surface, scheme.brightness);

    setStyleSheetIfChanged(m_topBar, QStringLiteral("#topBar { background: %1; border: none; }")
                                         .arg(argbColor(scheme.surface).name(QColor::HexArgb)));
    m_titleLabel->setFont(scaledFont(font(), 22, scale, 800));

    // While a native dialog is open, the browse and other actions of all three fields are
    // disabled.
    for (PathField* field : {m_inputPathField, m_outputFolderField, m_subtitlePathField}) {
        field->setActionsEnabled(!m_nativeDialogOpen);
        field->setTextScale(scale);
        field->setIconColor(argbColor(scheme.onSurfaceVariant));
    }
    // Histories are reloaded on each refresh, so newly remembered paths show up in the lists.
    m_inputPathField->setHistory(m_appSettings.recentMediaFiles());
    m_outputFolderField->setHistory(m_appSettings.recentOutputFolders());

    // At scale 1.25, for example, the icons are 30 px.
    const int iconSize = qRound(24 * scale);
    m_shortcutsButton->setIcon(glyphIcon(Glyph::keyboard, onSurface()));
    m_shortcutsButton->setIconSize(QSize(iconSize, iconSize));

    // The settings button shows whether FFmpeg still needs setting up.
    m_settingsButton->setToolTip(ready ? QStringLiteral("Settings") : QStringLiteral("Settings - FFmpeg setup required"));
    // An empty variant while ready, and the "error" variant otherwise, for style selection.
    m_settingsButton->setProperty("variant", ready ? QString() : QStringLiteral("error"));
    m_settingsButton->setIcon(
        glyphIcon(Glyph::settings, argbColor(ready ? scheme.onSurface : scheme.onError)));
    m_settingsButton->setIconSize(QSize(iconSize, iconSize));
    // A 48-px height with a 24-px radius gives the error background a fully rounded shape.
    m_settingsButton->setFixedHeight(48);
    m_settingsButton->setMinimumWidth(48);
    setStyleSheetIfChanged(m_settingsButton,
                           ready ? QString()
                                 : QStringLiteral("QToolButton { background: %1; border-radius: 24px; }")
                                       .arg(argbColor(scheme.error).name(QColor::HexArgb)));

    // The status line takes the accent colour while FFmpeg is ready.
    const QColor statusColor = argbColor(ready ? notificationAccentColor(theme) : scheme.error);
    // The status icon keeps 18 px and does not follow the interface scale.
    const int statusIconSize = 18;
    m_statusIcon->setPixmap(glyphIcon(ready ? Glyph::checkCircle : Glyph::errorOutline, statusColor)
                                .pixmap(statusIconSize, statusIconSize));
    m_statusIcon->setFixedSize(statusIconSize, statusIconSize);
    m_statusLabel->setText(m_statusText);
    m_statusLabel->setColor(statusColor);

    const QString summary = mediaSummaryText();
    // The summary is empty without media info, and then both the label and its spacer are hidden.
    m_mediaSummarySpacer->setVisible(!summary.isEmpty());
    m_mediaSummaryLabel->setVisible(!summary.isEmpty());
    m_mediaSummaryLabel->setText(summary);
}

QString PellorinHome::mediaSummaryText() const
{
    if (!m_mediaInfo) return {};
    // Duration and codec summary, then " | " and the frame rate when there is a video stream whose
    // rate formats to a non-empty string.
    QString text = Timecode::format(m_mediaInfo->duration()) + QStringLiteral("  ") + m_mediaInfo->codecSummary();
    if (const auto video = m_mediaInfo->videoStream()) {
        const QString rate = formatFrameRate(video->frameRate());
        if (!rate.isEmpty()) text += QStringLiteral(" | ") + rate;
    }
    return text;
}

void PellorinHome::submitOutputFolder(const QString& text)
{
    // The folder is remembered first, so the rebuild and the saved settings both see it.
    rememberManualOutputFolder(text);
    requestRebuild();
    persistSettings();
}

void PellorinHome::submitSubtitlePath(const QString&)
{
    // The submitted text is not read here; submitting switches the subtitle source to the external
    // file, then rebuilds, saves and updates the preview's subtitle track.
    m_subtitleSource = SubtitleSource::externalSource();
    requestRebuild();
    persistSettings();
    syncPreviewSubtitleTrack();
}

// ---------------------------------------------------------------- Side panel

QWidget* PellorinHome::buildSidePanel()
{
    auto* column = new QWidget(m_workingArea);
    column->setObjectName(QStringLiteral("sidePanel"));
    column->setFixedWidth(kSidePanelWidth);
    auto* outer = new QVBoxLayout(column);
    // The left margin is 7 against 14 elsewhere; these numbers and the header holder's 12-px sides
    // give the 475-px header width.
    outer->setContentsMargins(7, 14, 14, 14);
    outer->setSpacing(0);

    auto* box = new Band(QStringLiteral("sidePanelBox"), column);
    outer->addWidget(box);
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);

    // The header is created without a parent and then reparented into a holder that adds its 12-px
    // margins.
    m_sidePanelHeader = buildSidePanelHeader();
    auto* headerHolder = new QWidget(box);
    auto* headerLayout = new QVBoxLayout(headerHolder);
    headerLayout->setContentsMargins(12, 12, 12, 0);
    headerLayout->addWidget(m_sidePanelHeader);
    m_sidePanelHeader->setParent(headerHolder);
    inner->addWidget(headerHolder);

    // Each call builds a new 20-px holder with a 1-px line inset by 12 px; it is called twice
    // because one widget cannot sit in two places.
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
    m_clipListFrame = new Band(QStringLiteral("clipList"), box);
    m_clipListFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    inner->addWidget(m_clipListFrame, 1);
    inner->addWidget(divider());
    m_exportFooterFrame = new Band(QStringLiteral("exportFooter"), box);
    inner->addWidget(m_exportFooterFrame);
    return column;
}

QWidget* PellorinHome::buildSidePanelHeader()
{
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("sidePanelHeader"));
    m_sidePanelTitle = new ElidedLabel(QString(), header);
    m_sidePanelTitle->setObjectName(QStringLiteral("sidePanelTitle"));

    // The order of these entries must match the enabled flags in refreshSidePanel, which are
    // matched to the buttons by index.
    struct Entry {
        const char* tooltip;
        Glyph icon;
        void (PellorinHome::*run)();
    };
    const Entry entries[] = {
        {"Clear all clips", Glyph::sweep, &PellorinHome::confirmClearAllClips},
        {"Save project", Glyph::save, &PellorinHome::saveProject},
        {"Load project", Glyph::folderOpen, &PellorinHome::loadProject},
        {"Media info", Glyph::info, &PellorinHome::showMediaInfo},
        {"Add clip", Glyph::add, &PellorinHome::addClip},
        {"Duplicate clip", Glyph::copy, &PellorinHome::duplicateSelectedClip},
        {"Encoding settings", Glyph::videoSettings, &PellorinHome::showEncodingSettingsDialog},
    };
    for (const Entry& entry : entries) {
        QToolButton* button = iconButton(QString::fromLatin1(entry.tooltip), header);
        // The glyph is kept as an int property so refreshSidePanel can redraw each icon in the
        // current colour.
        button->setProperty("glyph", int(entry.icon));
        connect(button, &QToolButton::clicked, this, [this, run = entry.run] { (this->*run)(); });
        m_sidePanelButtons.append(button);
    }
    return header;
}

void PellorinHome::refreshSidePanel()
{
    m_sidePanel->setVisible(m_showSidePanel);
    if (!m_showSidePanel) return;
    const ColorScheme& scheme = ApplicationTheme::current().scheme;
    setStyleSheetIfChanged(
        m_sidePanel->findChild<QFrame*>(QStringLiteral("sidePanelBox")),
        QStringLiteral("#sidePanelBox { background: %1; border: 1px solid %2; border-radius: 8px; }"
                       "#sidePanelDivider { background: %2; border: none; }"
                       "#clipList, #exportFooter { background: transparent; border: none; }")
            .arg(argbColor(scheme.surface).name(QColor::HexArgb),
                 argbColor(scheme.outlineVariant).name(QColor::HexArgb)));

    const bool joined = m_exportSettings.exportOutputType() == ExportOutputType::joined;
    m_sidePanelTitle->setText(joined ? QStringLiteral("Chapters") : QStringLiteral("Clips"));
    const double scale = clampInterfaceScale(m_interfaceScale);
    m_sidePanelTitle->setFont(scaledFont(font(), 18, scale, QFont::Bold));

    // One flag per button, in the same order: clearing needs clips, media info needs loaded media,
    // adding a clip needs a non-empty input path, and the rest are always enabled; a new entry
    // needs a new flag here.
    const bool enabled[] = {
        !m_clips.isEmpty(), true, true, m_mediaInfo.has_value(), !m_inputPathController.trimmedText().isEmpty(),
        true, true,
    };
    const int iconSize = qRound(24 * scale);
    for (int i = 0; i < m_sidePanelButtons.size(); ++i) {
        QToolButton* button = m_sidePanelButtons[i];
        button->setEnabled(enabled[i]);
        button->setIcon(glyphIcon(Glyph(button->property("glyph").toInt()), onSurface()));
        button->setIconSize(QSize(iconSize, iconSize));
    }
    // The title text and font may have changed, so the header layout is checked again.
    refreshSidePanelHeader();
}

void PellorinHome::refreshSidePanelHeader()
{
    // While the panel is hidden nothing is laid out; refreshSidePanel calls this again once the
    // panel is visible.
    if (!m_sidePanelHeader || !m_sidePanel->isVisible()) return;
    // Title and buttons share a row unless the title would not fit.
    const double headerWidth = kSidePanelWidth - 7 - 14 - 12 - 12;
    const double titleWidth = QFontMetricsF(m_sidePanelTitle->font()).horizontalAdvance(m_sidePanelTitle->text());
    const bool stacked = sidePanelHeaderStacked(headerWidth, titleWidth, m_interfaceScale);
    // On the first call the property is unset, so a layout is always built; after that, the layout
    // is rebuilt only when the stacked choice changes.
    if (m_sidePanelHeader->property("stacked").isValid() && m_sidePanelHeader->property("stacked").toBool() == stacked)
        return;
    m_sidePanelHeader->setProperty("stacked", stacked);

    // A widget holds one layout at a time, so the old layout is deleted; the title and buttons
    // stay children of the header and are simply added to the new one.
    delete m_sidePanelHeader->layout();
    if (stacked) {
        auto* column = new QVBoxLayout(m_sidePanelHeader);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        m_sidePanelTitle->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        column->addWidget(m_sidePanelTitle);
        // Buttons wrap onto right-aligned lines of as many as fit.
        const int buttonWidth = qMax(1, m_sidePanelButtons.first()->sizeHint().width());
        // With 40-px buttons, 475 / 40 = 11 per line and all seven share one line; with 100-px
        // buttons it is 4 per line, giving lines of 4 and 3. qMax keeps at least one per line.
        const int perLine = qMax(1, int(headerWidth) / buttonWidth);
        for (int start = 0; start < m_sidePanelButtons.size(); start += perLine) {
            auto* line = new QHBoxLayout;
            line->setSpacing(0);
            // The leading stretch pushes each line's buttons to the right.
            line->addStretch(1);
            for (int i = start; i < qMin<int>(start + perLine, m_sidePanelButtons.size()); ++i)
                line->addWidget(m_sidePanelButtons[i]);
            column->addLayout(line);
        }
    } else {
        auto* row = new QHBoxLayout(m_sidePanelHeader);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        m_sidePanelTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Stretch 1 lets the title take the free width and keeps the buttons at the right end.
        row->addWidget(m_sidePanelTitle, 1);
        for (QToolButton* button : std::as_const(m_sidePanelButtons)) row->addWidget(button);
    }
}

void PellorinHome::toggleSidePanel()
{
    // The flag is flipped before the rebuild and save, so both see the new value.
    m_showSidePanel = !m_showSidePanel;
    requestRebuild();
    persistSettings();
}

// ---------------------------------------------------------------- Later screens
// The media, export, clip and settings screens fill these in.

void PellorinHome::loadMedia(const QString& path) { m_inputPathController.setText(path.trimmed()); }
void PellorinHome::pickInputFile() {}
// Choosing a recent file takes the same path as submitting its text.
void PellorinHome::selectRecentMediaFile(const QString& path) { loadMedia(path); }
void PellorinHome::clearRecentMediaFiles() {}
void PellorinHome::pickOutputFolder() {}
void PellorinHome::selectRecentOutputFolder(const QString&) {}
void PellorinHome::clearRecentOutputFolders() {}
void PellorinHome::rememberManualOutputFolder(const QString&) {}
void PellorinHome::pickSubtitleFile() {}
void PellorinHome::syncPreviewSubtitleTrack() {}
void PellorinHome::showKeyboardShortcuts() {}
void PellorinHome::confirmClearAllClips() {}
void PellorinHome::saveProject() {}
void PellorinHome::loadProject() {}
void PellorinHome::showMediaInfo() {}
void PellorinHome::addClip() {}
void PellorinHome::duplicateSelectedClip() {}
void PellorinHome::showEncodingSettingsDialog() {}
void PellorinHome::ensureThumbnails() {}

}  // namespace pellorin
