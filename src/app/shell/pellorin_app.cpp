#include "app/shell/pellorin_app.h"

#include <clocale>

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QImageReader>
#include <QLocale>
#include <QThreadPool>
#include <QVBoxLayout>

#include "app/shell/resize_aware_frame.h"
#include "app/shell/window_control.h"
#include "app/theme/theme_style.h"

namespace pellorin {

namespace {

const QString kTitle = QStringLiteral("Pellorin");

}  // namespace

void PellorinApp::prepareApplication()
{
    QApplication::setApplicationName(kTitle);
    QApplication::setApplicationDisplayName(kTitle);
    QApplication::setOrganizationName(kTitle);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    std::setlocale(LC_NUMERIC, "C");
    // Reading the system's fonts takes a while; it runs beside the building
    // of the first window, which waits for it only when it needs a font.
    // So does loading the image format plugins, which the first image read
    // from a file (the style sheet's drop-down arrows) asks one by one.
    static const bool fontsStarted = [] {
        QThreadPool::globalInstance()->start([] { QFontDatabase::families(); });
        QThreadPool::globalInstance()->start([] { QImageReader::supportedImageFormats(); });
        return true;
    }();
    Q_UNUSED(fontsStarted);
}

bool PellorinApp::event(QEvent* event)
{
    // The home screen applies the saved theme as it is built; a root shown
    // without one takes the base theme before its widgets are styled.
    if (event->type() == QEvent::Polish && ApplicationTheme::applyCount() == 0) {
        ApplicationTheme::apply(baseTheme(), 1.0);
    }
    return QWidget::event(event);
}

PellorinApp::PellorinApp(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    prepareApplication();
    setWindowTitle(kTitle);
    setAttribute(Qt::WA_StyledBackground);
    setMinimumSize(480, 320);
    resize(1280, 800);
    m_control = new WindowControl(this);
    m_frame = new ResizeAwareFrame(m_control, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_frame);
}

PellorinApp::~PellorinApp() = default;

void PellorinApp::setHome(QWidget* home)
{
    m_frame->setChild(home);
}

QWidget* PellorinApp::home() const
{
    return m_frame->child();
}

}  // namespace pellorin
