/*
 * Implements the FFmpeg setup part of PellorinHome: finding and checking the ffmpeg and ffprobe
 * programs, and the collapsible settings section that drives this. A check runs in two
 * asynchronous steps through m_ffmpegService, discover then validate. Only the newest check,
 * tracked by m_ffmpegCheckGeneration, stores paths, adapts export settings and saves. The Validate
 * button, submitting a path field and picking a file all start a check. Every state change goes
 * through requestRebuild, and the section's subtitle refreshes on each rebuilt signal.
 * SectionHeader is a painted, focusable header whose toggle shows or hides the section body
 * through a callback.
 */
#include <functional>

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "app/ffmpeg_setup/ffmpeg_setup_logic.h"
#include "app/home/pellorin_home.h"
#include "app/theme/icons.h"
#include "app/theme/theme_style.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/overlay_dialog.h"
#include "app/widgets/path_field.h"
#include "platform/program_locations.h"

namespace pellorin {

namespace {

// A clickable header that expands and collapses the section below it. A plain
// widget, so its height follows its labels whatever the style sheet gives
// buttons.
class SectionHeader : public QWidget {
public:
    // Hover tracking and strong focus let the tint in paintEvent react to the mouse and to
    // keyboard focus. The fixed vertical policy keeps the header at its labels' height.
    SectionHeader(std::function<void(bool)> onToggled, QWidget* parent)
        : QWidget(parent), m_onToggled(std::move(onToggled))
    {
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    bool isExpanded() const { return m_expanded; }

    // Flips the state and repaints first, then tells the callback the new state: true means
    // expanded.
    void toggle()
    {
        m_expanded = !m_expanded;
        update();
        if (m_onToggled) m_onToggled(m_expanded);
    }

protected:
    // Pressed or expanded draws the strongest tint (0.12 alpha), hover or focus a lighter one
    // (0.08), and otherwise nothing is painted.
    void paintEvent(QPaintEvent*) override
    {
        const ThemeData& theme = ApplicationTheme::current();
        double alpha = 0;
        if (m_pressed || m_expanded) alpha = 0.12;
        else if (underMouse() || hasFocus()) alpha = 0.08;
        if (alpha == 0) return;
        QColor fill = argbColor(theme.scheme.onSurfaceVariant);
        fill.setAlphaF(alpha);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // Buttons other than the left one go to the base class untouched.
        if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
        m_pressed = true;
        update();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release with no matching press is ignored.
        if (event->button() != Qt::LeftButton || !m_pressed) return QWidget::mouseReleaseEvent(event);
        m_pressed = false;
        update();
        // The header toggles only if the release lands inside it, so pressing and dragging off
        // cancels.
        if (rect().contains(event->position().toPoint())) toggle();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // Space, Return and Enter toggle just like a click; every other key goes to the base
        // class.
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            toggle();
            return;
        }
        QWidget::keyPressEvent(event);
    }

    // The tint follows hover and focus.
    bool event(QEvent* event) override
    {
        // Paint depends on underMouse and hasFocus, so entering, leaving and focus changes must
        // trigger a repaint.
        switch (event->type()) {
            case QEvent::Enter:
            case QEvent::Leave:
            case QEvent::FocusIn:
            case QEvent::FocusOut:
                update();
                break;
            default:
                break;
        }
        return QWidget::event(event);
    }

private:
    std::function<void(bool)> m_onToggled;
    bool m_expanded = false;
    bool m_pressed = false;
};

}  // namespace

bool PellorinHome::ffmpegReady() const
{
    // Ready only when both programs passed validation; one alone is not enough.
    return m_ffmpegValidation.ffmpegOk() && m_ffmpegValidation.ffprobeOk();
}

QString PellorinHome::currentFfmpegSetupStatus() const
{
    return ffmpegSetupStatus(m_ffmpegValidation.ffmpegOk(), m_ffmpegValidation.ffprobeOk(), m_ffmpegValidation.message());
}

// ---------------------------------------------------------------- The check

void PellorinHome::discoverAndValidateFfmpeg(std::function<void()> done)
{
    // A check started later supersedes this one: only the newest applies its
    // result and saves, so a slow start-up check never overwrites paths the
    // user picked meanwhile.
    const int generation = ++m_ffmpegCheckGeneration;
    m_statusText = QStringLiteral("Checking FFmpeg...");
    requestRebuild();

    // Each check captures its own generation. If check 3 is still running when check 4 starts,
    // check 3's callbacks see 3 != 4 and stop.
    const auto superseded = [this, generation] { return generation != m_ffmpegCheckGeneration; };
    m_ffmpegService.discover(m_ffmpegPathController.trimmedText(), m_ffprobePathController.trimmedText(), this,
                             [this, superseded, done](const Outcome<FfmpegPaths>& found) {
                                 // done is still called when superseded, so callers waiting on it,
                                 // such as the file picker's clearMark, are always released.
                                 if (superseded()) {
                                     if (done) done();
                                     return;
                                 }
                                 // A failed discovery records only the error. Paths, settings and
                                 // saved state stay as they were.
                                 if (!found.ok()) {
                                     m_ffmpegValidation = FfmpegValidation::empty(found.error());
                                     m_statusText = currentFfmpegSetupStatus();
                                     requestRebuild();
                                     if (done) done();
                                     return;
                                 }
                                 // Copied so the validate callback can capture the paths by value
                                 // after this callback has returned.
                                 const FfmpegPaths paths = found.value();
                                 m_ffmpegService.validate(paths, this,
                                                          [this, superseded, paths,
                                                           done](const Outcome<FfmpegValidation>& checked) {
                                                              if (superseded()) {
                                                                  if (done) done();
                                                                  return;
                                                              }
                                                              // Unlike a failed discovery, a failed validation
                                                              // still counts as a result: its empty validation is
                                                              // stored and saved along with the discovered paths.
                                                              const FfmpegValidation validation =
                                                                  checked.ok()
                                                                      ? checked.value()
                                                                      : FfmpegValidation::empty(checked.error());
                                                              const ExportSettings adapted =
                                                                  withDetectedEncoder(m_exportSettings, validation);
                                                              m_ffmpegPaths = paths;
                                                              m_ffmpegValidation = validation;
                                                              m_exportSettings = adapted;
                                                              // The fields are overwritten with the paths
                                                              // discovery resolved, which may differ from what was
                                                              // typed.
                                                              m_ffmpegPathController.setText(paths.ffmpegPath());
                                                              m_ffprobePathController.setText(paths.ffprobePath());
                                                              m_statusText = currentFfmpegSetupStatus();
                                                              requestRebuild();

                                                              persistSettings();
                                                              // Only the first applied check does this: a
                                                              // window-placement save that was held back waiting
                                                              // on it runs now.
                                                              if (!m_initialSaveDone) {
                                                                  m_initialSaveDone = true;
                                                                  if (m_placementSaveWaiting) {
                                                                      m_placementSaveWaiting = false;
                                                                      persistWindowPlacement();
                                                                  }
                                                              }
                                                              scheduleLoadedMediaProcessingAfterFfmpegReady();
                                                              if (done) done();
                                                          });
                             });
}

// ---------------------------------------------------------------- Setup actions

void PellorinHome::pickFfmpegExecutable(bool ffprobe)
{
    // Only one native dialog at a time. The flag and a rebuild come before opening it so the view
    // reflects it while the dialog is up.
    if (m_nativeDialogOpen) return;
    m_nativeDialogOpen = true;
    requestRebuild();
    prepareForNativeDialog();

    // The dialog call returns only once the user is done. If the home is destroyed meanwhile, self
    // is null and nothing else touches it.
    QPointer<PellorinHome> self(this);
    const QString title = ffprobe ? ffprobeFileName() : ffmpegFileName();
    const std::optional<QString> file = m_environment.dialogs->openFile(window(), title, programFileFilters());
    if (!self) return;

    const auto clearMark = [this] {
        m_nativeDialogOpen = false;
        requestRebuild();
    };
    // A cancelled dialog clears the mark at once and starts no check.
    if (!file) {
        clearMark();
        return;
    }
    (ffprobe ? m_ffprobePathController : m_ffmpegPathController).setText(*file);
    requestRebuild();
    // The mark stays until the check of the chosen file has ended.
    discoverAndValidateFfmpeg(clearMark);
}

void PellorinHome::openFfmpegDownloadPage()
{
    const QUrl page = ffmpegDownloadPage();
    // When the page cannot be opened, the address is shown so the user can open it by hand.
    if (!m_environment.dialogs->openUrl(page))
        showMessage(QStringLiteral("Could not open the FFmpeg download page:\n") + page.toString());
}

QWidget* PellorinHome::buildFfmpegSettings(QWidget* parent)
{
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("ffmpegSetupSection"));
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    // Created before the header so the header's callback can capture it.
    auto* body = new QWidget(section);

    // The header expands and collapses the section; collapsed at first.
    auto* header = new SectionHeader([body](bool expanded) { body->setVisible(expanded); }, section);
    header->setObjectName(QStringLiteral("ffmpegSetupHeader"));
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(12, 8, 12, 8);
    headerLayout->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("FFmpeg setup"), header);
    // Both labels pass mouse events through, so a click anywhere on the header reaches
    // SectionHeader.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* subtitle = new ElidedLabel(currentFfmpegSetupStatus(), header);
    subtitle->setObjectName(QStringLiteral("ffmpegSetupSubtitle"));
    subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    headerLayout->addWidget(title);
    headerLayout->addWidget(subtitle);
    layout->addWidget(header);

    body->setObjectName(QStringLiteral("ffmpegSetupBody"));
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(8);
    // Browse opens the native picker for this program. Submitting the field starts a check with
    // whatever the two fields hold.
    auto* ffmpegField = new PathField({.label = ffmpegFileName(),
                                       .controller = &m_ffmpegPathController,
                                       .icon = Glyph::terminal,
                                       .onBrowse = [this] { pickFfmpegExecutable(false); },
                                       .tallLayout = true,
                                       .onSubmitted = [this](const QString&) { discoverAndValidateFfmpeg(); }},
                                      body);
    auto* ffprobeField = new PathField({.label = ffprobeFileName(),
                                        .controller = &m_ffprobePathController,
                                        .icon = Glyph::search,
                                        .onBrowse = [this] { pickFfmpegExecutable(true); },
                                        .tallLayout = true,
                                        .onSubmitted = [this](const QString&) { discoverAndValidateFfmpeg(); }},
                                       body);
    bodyLayout->addWidget(ffmpegField);
    bodyLayout->addWidget(ffprobeField);

    // The button icons take the primary color once, at build time.
    const QColor iconColor = argbColor(ApplicationTheme::current().scheme.primary);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    QPushButton* download =
        makeButton(QStringLiteral("Download"), ButtonVariant::outlined, glyphIcon(Glyph::download, iconColor), body);
    download->setObjectName(QStringLiteral("ffmpegDownload"));
    QPushButton* validate =
        makeButton(QStringLiteral("Validate"), ButtonVariant::outlined, glyphIcon(Glyph::refresh, iconColor), body);
    validate->setObjectName(QStringLiteral("ffmpegValidate"));
    actions->addWidget(download);
    actions->addWidget(validate);
    bodyLayout->addLayout(actions);
    layout->addWidget(body);
    // Hidden here to match the header's initial collapsed state.
    body->hide();

    connect(download, &QPushButton::clicked, this, [this] { openFfmpegDownloadPage(); });
    connect(validate, &QPushButton::clicked, this, [this] { discoverAndValidateFfmpeg(); });
    // The subtitle follows each check while the section is shown.
    connect(this, &PellorinHome::rebuilt, subtitle, [this, subtitle] { subtitle->setText(currentFfmpegSetupStatus()); });
    return section;
}

}  // namespace pellorin
