// Grabs the idle home screen, no media, in one theme, interface scale and
// window size, as a PNG: the before/after check of start-up work that must
// leave every screen pixel-identical (bench/screen_grab.sh compares them).
//
//   screen_grab --theme=<index> --scale=<factor> --size=<w>x<h> --out=<file.png>

#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include "app/home/pellorin_home.h"
#include "app/shell/pellorin_app.h"
#include "app/shell/resize_aware_frame.h"
#include "app/widgets/elided_label.h"
#include "services/settings_repository.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int theme = 0;
    double scale = 1.0;
    QSize size(1280, 820);
    QString out;
    for (const QString& argument : QCoreApplication::arguments()) {
        if (argument.startsWith(QStringLiteral("--theme="))) theme = argument.mid(8).toInt();
        if (argument.startsWith(QStringLiteral("--scale="))) scale = argument.mid(8).toDouble();
        if (argument.startsWith(QStringLiteral("--size="))) {
            const QStringList parts = argument.mid(7).split(QLatin1Char('x'));
            if (parts.size() == 2) size = QSize(parts[0].toInt(), parts[1].toInt());
        }
        if (argument.startsWith(QStringLiteral("--out="))) out = argument.mid(6);
    }
    if (out.isEmpty()) {
        std::fprintf(stderr, "--out=<file.png> is needed\n");
        return 2;
    }

    auto store = std::make_shared<pellorin::TemporarySettingsStore>();
    const pellorin::AppSettings settings = pellorin::AppSettings::defaults().copyWith(
        {.interfaceScale = scale, .themeChoice = pellorin::AppThemeChoice(theme)});
    store->write(QStringLiteral("pellorin_settings"), QString::fromStdString(settings.toJson().dump()));

    pellorin::HomeEnvironment environment = pellorin::HomeEnvironment::system();
    environment.settingsStore = store;
    // As main() builds it.
    pellorin::PellorinApp window;
    auto* home = new pellorin::PellorinHome(std::move(environment), window.frame());
    window.setHome(home);
    window.setGeometry(0, 0, size.width(), size.height());
    window.show();

    // Idle: the start-up check of FFmpeg has begun and ended, then a quiet
    // moment.
    QElapsedTimer waited;
    waited.start();
    const auto* status = home->findChild<pellorin::ElidedLabel*>(QStringLiteral("statusLine"));
    const QString checking = QStringLiteral("Checking FFmpeg...");
    bool checkSeen = false;
    while (waited.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!status) break;
        if (status->text() == checking) checkSeen = true;
        else if (checkSeen) break;
    }
    if (!checkSeen || status->text() == checking) std::fprintf(stderr, "the FFmpeg check did not end\n");
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 600) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    const QImage picture = window.grab().toImage();
    if (!picture.save(out, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
