// Times a keystroke in a crop field of the clip settings dialog, with 100
// clips loaded, from the key event to the window painted again: the edit
// written into the clip list, the one queued refresh of the home screen, the
// dialog's refresh, and a full synchronous repaint of the window. Target: at
// most 16 ms.
//
//   bench_crop_keystroke [--clips 100] [--keys 300]

#include <algorithm>
#include <cstdio>

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include "app/crop/clip_settings_dialog.h"
#include "app/home/pellorin_home.h"
#include "app/shell/pellorin_app.h"

namespace pellorin {

struct PellorinHomeProbe {
    PellorinHome& home;

    void seed(int count)
    {
        MediaStreamInfo::Fields video;
        video.codecType = QStringLiteral("video");
        video.width = 1920;
        video.height = 1080;
        video.frameRate = 25.0;
        MediaInfo::Fields info;
        info.path = QStringLiteral("/media/bench.mp4");
        info.streams << MediaStreamInfo(video);
        home.m_mediaInfo = MediaInfo(info);
        QList<ClipItem> clips;
        for (int i = 0; i < count; ++i) {
            clips << ClipItem({.id = QStringLiteral("clip%1").arg(i),
                               .start = std::chrono::seconds(i * 5),
                               .end = std::chrono::seconds(i * 5 + 5),
                               .name = QStringLiteral("Clip %1").arg(i + 1),
                               .transform = ClipTransformSettings::defaults().copyWith(
                                   {.cropEnabled = true, .cropAspectRatioMode = CropAspectRatioMode::ratio16x9})});
        }
        home.m_clips = clips;
        home.requestRebuild();
    }
    void showSettings(int index) { home.showClipSettingsDialog(index); }
};

}  // namespace pellorin

using namespace pellorin;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("clips"), QStringLiteral("Clips in the list."), QStringLiteral("n"), "100"});
    parser.addOption({QStringLiteral("keys"), QStringLiteral("Keystrokes timed."), QStringLiteral("n"), "300"});
    parser.addOption({QStringLiteral("no-repaint"), QStringLiteral("Stop the clock at the refresh, before painting.")});
    parser.process(app);
    const int clipCount = parser.value(QStringLiteral("clips")).toInt();
    const int keys = parser.value(QStringLiteral("keys")).toInt();
    const bool repaint = !parser.isSet(QStringLiteral("no-repaint"));

    QTemporaryDir programDir;
    HomeEnvironment env;
    env.previewAvailable = [] { return false; };
    env.programSearch =
        ProgramSearchEnvironment{.executableDirectory = programDir.path(), .path = QString(), .programFolders = {}};
    auto* home = new PellorinHome(std::move(env));
    PellorinApp window;
    window.setHome(home);
    window.setGeometry(0, 0, 1600, 900);
    window.show();
    PellorinHomeProbe probe{*home};
    probe.seed(clipCount);
    probe.showSettings(clipCount / 2);
    auto* dialog = window.findChild<ClipSettingsDialog*>();
    if (!dialog) {
        std::fprintf(stderr, "the dialog did not open\n");
        return 1;
    }
    QLineEdit* field = dialog->cropField(0)->lineEdit();
    field->setFocus();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();

    bool rebuilt = false;
    QObject::connect(home, &PellorinHome::rebuilt, home, [&] { rebuilt = true; });
    QList<double> times;
    // Types 1, 2, 3 and back over and over: "1", "12", "123", "12", "1", "".
    const Qt::Key sequence[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_Backspace, Qt::Key_Backspace,
                                Qt::Key_Backspace};
    for (int i = 0; i < keys; ++i) {
        const Qt::Key key = sequence[i % 6];
        const QString text = key == Qt::Key_Backspace ? QString() : QString(QChar('0' + (key - Qt::Key_0)));
        QElapsedTimer timer;
        timer.start();
        rebuilt = false;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(field, &press);
        QApplication::sendEvent(field, &release);
        while (!rebuilt) QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (repaint) window.repaint();
        times << double(timer.nsecsElapsed()) / 1e6;
    }
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) { return times[qsizetype(q * double(times.size() - 1))]; };
    std::printf("crop field keystroke to %s, %d clips, %d keys: median %.2f ms, p90 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                repaint ? "repaint" : "refresh", clipCount, keys, at(0.5), at(0.9), at(0.99), times.back());
    return 0;
}
