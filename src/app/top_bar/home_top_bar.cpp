/*
 * Builds the home page's widget tree and the setup bar at its top, and keeps that bar in step with
 * the theme, interface scale, FFmpeg readiness and the loaded media. buildPage creates a focusable
 * editor area holding the caption bar, the setup bar, a working area (preview column with the
 * timeline beneath, then the side panel) and the queue bar, with a drop overlay over the whole
 * page. Each widget is created before the build step that uses it, and the refresh calls run last,
 * once all of them exist. refreshSetupBar can run again at any time to reapply colours, fonts,
 * histories and status. The submit handlers store the value, request a rebuild and persist the
 * settings.
 */
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include "app/home/pellorin_home.h"
#include "app/media/drop_overlay.h"
#include "app/shell/caption_bar.h"
#include "app/theme/app_theme.h"
#include "app/theme/icons.h"
#include "app/theme/theme_style.h"
#include "app/top_bar/top_bar_logic.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/panel_widgets.h"
#include "app/widgets/path_field.h"
#include "models/timecode.h"

namespace pellorin {

namespace {

QColor onSurface()
{
    // The theme's on-surface colour, read from the current theme on every call.
    return argbColor(ApplicationTheme::current().scheme.onSurface);
}

QString topBarStyleSheet()
{
    // HexArgb names the colour as #AARRGGBB, so the sheet keeps the surface's alpha.
    return QStringLiteral("#topBar { background: %1; border: none; }")
        .arg(argbColor(ApplicationTheme::current().scheme.surface).name(QColor::HexArgb));
}

}  // namespace

// ---------------------------------------------------------------- Page

void PellorinHome::buildPage()
{
    // The page fills the home with no margins or spacing; the drop overlay is the only child
    // outside this layout.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The editor area holds the keyboard focus so keys reach the shortcut
    // handlers; everything of the page is inside it.
    m_editorFocusNode = new QWidget(this);
    m_editorFocusNode->setObjectName(QStringLiteral("editorArea"));
    m_editorFocusNode->setAccessibleName(QStringLiteral("Pellorin shortcuts"));
    // StrongFocus takes focus from both Tab and clicks.
    m_editorFocusNode->setFocusPolicy(Qt::StrongFocus);
    outer->addWidget(m_editorFocusNode);

    auto* page = new QVBoxLayout(m_editorFocusNode);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    m_topBarUi.captionBar = new CaptionBar(m_editorFocusNode);
    m_topBarUi.captionBar->setCaption(QStringLiteral("Pellorin"));
    page->addWidget(m_topBarUi.captionBar);

    // buildSetupBar parents its bar to m_editorFocusNode, so that node must exist first.
    m_topBarUi.bar = buildSetupBar();
    page->addWidget(m_topBarUi.bar);

    m_pageUi.workingArea = new QWidget(m_editorFocusNode);
    m_pageUi.workingArea->setObjectName(QStringLiteral("workingArea"));
    auto* row = new QHBoxLayout(m_pageUi.workingArea);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_pageUi.previewWorkspace = new Band(QStringLiteral("previewWorkspace"), m_pageUi.workingArea);
    // Expanding in both directions, and given stretch 1 in the column, so the preview takes all
    // height not used by the timeline panel.
    m_pageUi.previewWorkspace->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The timeline stands under the preview workspace; the column is inset
    // 14 on the left, top and bottom and 7 on the right, 10 between regions.
    auto* previewColumn = new QVBoxLayout;
    previewColumn->setContentsMargins(14, 14, 7, 14);
    previewColumn->setSpacing(10);
    previewColumn->addWidget(m_pageUi.previewWorkspace, 1);
    previewColumn->addWidget(buildTimelinePanel());
    row->addLayout(previewColumn, 1);
    // Runs after previewWorkspace has been created and placed in the column.
    buildPreviewWorkspace();
    m_sidePanelUi.panel = buildSidePanel();
    // The side panel is added without stretch, so the preview column takes the remaining width.
    row->addWidget(m_sidePanelUi.panel);
    page->addWidget(m_pageUi.workingArea, 1);

    m_pageUi.queueBar = new Band(QStringLiteral("queueBar"), m_editorFocusNode);
    page->addWidget(m_pageUi.queueBar);
    // Runs after queueBar has been created and added to the page.
    buildQueueBar();

    // Parented to the home itself and kept out of the layouts, so it can lie over the whole page;
    // hidden until shown.
    m_pageUi.dropOverlay = new DropOverlay(this);
    m_pageUi.dropOverlay->hide();

    // Run once here, after every widget they touch exists.
    refreshSetupBar();
    refreshSidePanel();
}

// ---------------------------------------------------------------- Top bar

QWidget* PellorinHome::buildSetupBar()
{
    auto* bar = new Band(QStringLiteral("topBar"), m_editorFocusNode);
    // Styled while empty: a sheet set above built widgets restyles each.
    bar->setStyleSheet(topBarStyleSheet());
    auto* rows = new QVBoxLayout(bar);
    // 12-pixel padding around both rows and 8 between them.
    rows->setContentsMargins(12, 12, 12, 12);
    rows->setSpacing(8);

    auto* first = new QHBoxLayout;
    first->setSpacing(0);
    m_topBarUi.title = new QLabel(QStringLiteral("Pellorin"), bar);
    m_topBarUi.title->setObjectName(QStringLiteral("homeTitle"));
    first->addWidget(m_topBarUi.title);
    first->addSpacing(20);

    // The field's text is read here only: the rest of the screen asks the
    // loaded media, and a result of a media file whether the field still
    // names that file (isCurrentMedia).
    connect(&m_inputPathController, &TextController::textChanged, this,
            [this](const QString& text) { m_inputPathNamed = text.trimmed(); });
    m_topBarUi.inputPath =
        new PathField({.label = QStringLiteral("Input media"),
                       .controller = &m_inputPathController,
                       .icon = Glyph::film,
                       .onBrowse = [this] { pickInputFile(); },
                       .onSubmitted = [this](const QString& text) { loadMedia(text); },
                       .history = m_appSettings.recentMediaFiles(),
                       .onHistorySelected = [this](const QString& path) { selectRecentMediaFile(path); },
                       .onClearHistory = [this] { clearRecentMediaFiles(); },
                       .showFileEntries = true},
                      bar);
    // Stretch 3 against 2 and 2: the input path field gets 3/7 of the spare width, the other two
    // fields 2/7 each.
    first->addWidget(m_topBarUi.inputPath, 3);
    first->addSpacing(8);

    m_topBarUi.outputFolder =
        new PathField({.label = QStringLiteral("Output folder"),
                       .controller = &m_outputFolderController,
                       .icon = Glyph::folder,
                       .onBrowse = [this] { pickOutputFolder(); },
                       .onSubmitted = [this](const QString& text) { submitOutputFolder(text); },
                       .history = m_appSettings.recentOutputFolders(),
                       .onHistorySelected = [this](const QString& folder) { selectRecentOutputFolder(folder); },
                       .onClearHistory = [this] { clearRecentOutputFolders(); }},
                      bar);
    first->addWidget(m_topBarUi.outputFolder, 2);
    first->addSpacing(8);

    // No history or file entries, unlike the other two fields.
    m_topBarUi.subtitlePath = new PathField({.label = QStringLiteral("Subtitle SRT"),
                                             .controller = &m_subtitlePathController,
                                             .icon = Glyph::subtitles,
                                             .onBrowse = [this] { pickSubtitleFile(); },
                                             .onSubmitted = [this](const QString& text) { submitSubtitlePath(text); }},
                                            bar);
    first->addWidget(m_topBarUi.subtitlePath, 2);
    first->addSpacing(8);

    // Only the tooltip and name are set here; refreshSetupBar gives each button its glyph and
    // size.
    m_topBarUi.shortcutsButton = iconButton(QStringLiteral("Keyboard shortcuts (F1)"), bar);
    m_topBarUi.shortcutsButton->setObjectName(QStringLiteral("shortcutsButton"));
    connect(m_topBarUi.shortcutsButton, &QToolButton::clicked, this, [this] { showKeyboardShortcuts(); });
    first->addWidget(m_topBarUi.shortcutsButton);
    first->addSpacing(8);

    m_topBarUi.settingsButton = iconButton(QStringLiteral("Settings"), bar);
    m_topBarUi.settingsButton->setObjectName(QStringLiteral("settingsButton"));
    connect(m_topBarUi.settingsButton, &QToolButton::clicked, this, [this] { showUiSettings(); });
    first->addWidget(m_topBarUi.settingsButton);
    rows->addLayout(first);

    auto* status = new QHBoxLayout;
    status->setSpacing(0);
    m_topBarUi.statusIcon = new QLabel(bar);
    m_topBarUi.statusIcon->setObjectName(QStringLiteral("statusIcon"));
    status->addWidget(m_topBarUi.statusIcon);
    status->addSpacing(6);
    // Starts with the current status text; refreshSetupBar sets the text and colour again.
    m_topBarUi.statusLine = new ElidedLabel(m_statusText, bar);
    m_topBarUi.statusLine->setObjectName(QStringLiteral("statusLine"));
    status->addWidget(m_topBarUi.statusLine, 1);
    m_topBarUi.mediaSummarySpacer = new QWidget(bar);
    // Fixed 12-pixel gap, hidden together with the summary when there is none.
    m_topBarUi.mediaSummarySpacer->setFixedWidth(12);
    status->addWidget(m_topBarUi.mediaSummarySpacer);
    m_topBarUi.mediaSummary = new ElidedLabel(QString(), bar);
    m_topBarUi.mediaSummary->setObjectName(QStringLiteral("mediaSummary"));
    // Stretch 1 for both labels, so the status line and the summary split the spare width equally.
    status->addWidget(m_topBarUi.mediaSummary, 1);
    rows->addLayout(status);
    return bar;
}

void PellorinHome::refreshSetupBar()
{
    const ThemeData& theme = ApplicationTheme::current();
    const ColorScheme& scheme = theme.scheme;
    // The interface scale is clamped before use, so every size below follows that clamped value.
    const double scale = clampInterfaceScale(m_interfaceScale);
    const bool ready = ffmpegReady();

    m_topBarUi.captionBar->setColors(scheme.surface, scheme.brightness);

    setStyleSheetIfChanged(m_topBarUi.bar, topBarStyleSheet());
    m_topBarUi.title->setFont(scaledFont(font(), 22, scale, 800));

    for (PathField* field : {m_topBarUi.inputPath, m_topBarUi.outputFolder, m_topBarUi.subtitlePath}) {
        // The field actions are disabled while a native dialog is open.
        field->setActionsEnabled(!m_nativeDialogOpen);
        field->setTextScale(scale);
        field->setIconColor(argbColor(scheme.onSurfaceVariant));
    }
    // Histories are re-read from the settings on every refresh.
    m_topBarUi.inputPath->setHistory(m_appSettings.recentMediaFiles());
    m_topBarUi.outputFolder->setHistory(m_appSettings.recentOutputFolders());

    // Example: scale 1.25 gives 30-pixel glyphs.
    const int iconSize = qRound(24 * scale);
    setButtonGlyph(m_topBarUi.shortcutsButton, Glyph::keyboard, onSurface(), iconSize);

    // The settings button shows whether FFmpeg still needs setting up.
    m_topBarUi.settingsButton->setToolTip(ready ? QStringLiteral("Settings")
                                                : QStringLiteral("Settings - FFmpeg setup required"));
    // An empty variant when FFmpeg is ready, "error" otherwise.
    m_topBarUi.settingsButton->setProperty("variant", ready ? QString() : QStringLiteral("error"));
    setButtonGlyph(m_topBarUi.settingsButton, Glyph::settings, argbColor(ready ? scheme.onSurface : scheme.onError),
                   iconSize);
    // 48 pixels high and at least 48 wide, so the 24-pixel radius in the error sheet draws a
    // circle.
    m_topBarUi.settingsButton->setFixedHeight(48);
    m_topBarUi.settingsButton->setMinimumWidth(48);
    // An empty sheet when ready, otherwise a round error-coloured background.
    setStyleSheetIfChanged(m_topBarUi.settingsButton,
                           ready ? QString()
                                 : QStringLiteral("QToolButton { background: %1; border-radius: 24px; }")
                                       .arg(argbColor(scheme.error).name(QColor::HexArgb)));

    // The status line takes the accent colour while FFmpeg is ready.
    const QColor statusColor = argbColor(ready ? notificationAccentColor(theme) : scheme.error);
    // The status icon stays 18 pixels at every interface scale.
    const int statusIconSize = 18;
    m_topBarUi.statusIcon->setPixmap(
        glyphIcon(ready ? Glyph::checkCircle : Glyph::errorOutline, statusColor).pixmap(statusIconSize, statusIconSize));
    m_topBarUi.statusIcon->setFixedSize(statusIconSize, statusIconSize);
    m_topBarUi.statusLine->setText(m_statusText);
    m_topBarUi.statusLine->setColor(statusColor);

    const QString summary = mediaSummaryText();
    // The spacer and the summary are hidden together whenever there is no summary text.
    m_topBarUi.mediaSummarySpacer->setVisible(!summary.isEmpty());
    m_topBarUi.mediaSummary->setVisible(!summary.isEmpty());
    m_topBarUi.mediaSummary->setText(summary);
}

QString PellorinHome::mediaSummaryText() const
{
    // Empty until the loaded media has a probe result.
    if (!loadedMedia().probe) return {};
    QString text =
        Timecode::format(loadedMedia().probe->duration()) + QStringLiteral("  ") + loadedMedia().probe->codecSummary();
    if (const auto video = loadedMedia().probe->videoStream()) {
        const QString rate = formatFrameRate(video->frameRate());
        // The frame rate is appended, after " | ", only when there is a video stream and the
        // formatted rate is not empty.
        if (!rate.isEmpty()) text += QStringLiteral(" | ") + rate;
    }
    return text;
}

void PellorinHome::showInputPath(const QString& path)
{
    // Goes through the shared controller, which the field and the textChanged connection in
    // buildSetupBar are bound to.
    m_inputPathController.setText(path);
}

void PellorinHome::submitOutputFolder(const QString& text)
{
    // Remembers the folder first, then requests a rebuild and persists the settings.
    rememberManualOutputFolder(text);
    requestRebuild();
    persistSettings();
}

void PellorinHome::submitSubtitlePath(const QString&)
{
    // The submitted text is ignored; the subtitle source switches to external before the rebuild,
    // the settings save and the preview subtitle sync.
    m_subtitleSource = SubtitleSource::externalSource();
    requestRebuild();
    persistSettings();
    syncPreviewSubtitleTrack();
}

}  // namespace pellorin
