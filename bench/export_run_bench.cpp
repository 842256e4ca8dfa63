// The export run from the home screen, against its targets:
//   click to the first ffmpeg started with 500 clips      <= 50 ms
//   100 short clips in stream copy vs the same commands run back to back <= 1.05x
//   cancel to idle                                         <= 0.5 s
//   one refresh with 500 clips                             <= 8 ms
//   a log flush, whatever the log's size                   <= 0.5 ms
// Run by hand: export_run_bench (ffmpeg and ffprobe on PATH; offscreen).

#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QEventLoop>

#include "app/home/pellorin_home.h"
#include "app/shell/pellorin_app.h"

using namespace std::chrono_literals;

namespace pellorin {
namespace {

ClipItem clipAt(int i, std::chrono::milliseconds start, std::chrono::milliseconds length)
{
    return ClipItem({.id = QStringLiteral("c%1").arg(i), .start = start, .end = start + length,
                     .name = QStringLiteral("clip %1").arg(i)});
}

void clearFolder(const QString& folder)
{
    QDir dir(folder);
    dir.removeRecursively();
    QDir().mkpath(folder);
}

}  // namespace
}  // namespace pellorin

namespace pellorin {

struct PellorinHomeProbe {
    PellorinHome& home;

    // Runs the event loop (sleeping in it, as the application does) until
    // `done` holds.
    bool waitFor(const std::function<bool()>& done, int timeoutMs = 120000)
    {
        if (done()) return true;
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(1);
        QElapsedTimer timer;
        timer.start();
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done() || timer.elapsed() > timeoutMs) loop.quit();
        });
        poll.start();
        loop.exec();
        return done();
    }
    bool ready() const { return home.m_ffmpegValidation.ffmpegOk() && home.m_ffmpegValidation.ffprobeOk(); }
    bool busy() const { return home.exportBusy(); }
    bool load(const QString& path)
    {
        home.m_inputPathController.setText(path);
        bool done = false;
        home.m_ffmpegService.probeMedia(home.m_ffmpegPaths.ffprobePath(), path, &home,
                                        [&](const Outcome<MediaInfo>& info) {
                                            if (info.ok()) home.m_mediaInfo = info.value();
                                            done = true;
                                        });
        return waitFor([&] { return done; }) && home.m_mediaInfo;
    }
    void setClips(const QList<ClipItem>& clips)
    {
        home.m_clips = clips;
        home.requestRebuild();
        QCoreApplication::processEvents();
    }
    QList<QStringList> commands(const QString& folder) const
    {
        QList<QStringList> all;
        for (const ClipItem& clip : home.m_clips) {
            all << home.m_commandBuilder
                       .build(clip, home.m_inputPathController.trimmedText(), folder, home.m_exportSettings,
                              {.source = ExportSource::fromMediaInfo(*home.m_mediaInfo)})
                       .arguments();
        }
        return all;
    }
    int measure(const QString& ffmpeg, const QString& out)
    {
        
    home.m_outputFolderController.setText(out);
    
        // One refresh with 500 clips.
        QList<ClipItem> many;
        for (int i = 0; i < 500; ++i) many << clipAt(i, std::chrono::milliseconds(i * 200), 200ms);
        setClips(many);
        {
            double worst = 0, total = 0;
            for (int i = 0; i < 20; ++i) {
                QElapsedTimer t;
                t.start();
                home.requestRebuild();
                home.rebuildNow();
                const double ms = double(t.nsecsElapsed()) / 1e6;
                worst = std::max(worst, ms);
                total += ms;
            }
            std::printf("refresh with 500 clips: mean %.2f ms, worst %.2f ms (target <= 8 ms)\n", total / 20, worst);
        }
    
        // Click to the first ffmpeg, 500 clips.
        home.updateExportSettings({.mode = ProcessingMode::fastCopy});
        {
            const double ms = msFromClickToFirstFfmpeg();
            std::printf("click to first ffmpeg started, 500 clips: %.2f ms (target <= 50 ms)\n", ms);
            // Cancel to idle.
            waitFor([&] {
                return std::any_of(home.m_clips.begin(), home.m_clips.end(),
                                   [](const ClipItem& c) { return c.status() == ClipStatus::running; });
            });
            QElapsedTimer t;
            t.start();
            home.cancelExport();
            waitFor([&] { return !busy(); });
            std::printf("cancel to idle: %.1f ms (target <= 500 ms)\n", double(t.nsecsElapsed()) / 1e6);
        }
    
        // 100 short clips in stream copy against the same commands back to back.
        {
            QList<ClipItem> hundred;
            for (int i = 0; i < 100; ++i) hundred << clipAt(i, std::chrono::milliseconds(i * 1000), 1000ms);
            setClips(hundred);
            clearFolder(out);
            const QList<QStringList> cmds = commands(out);
            QElapsedTimer t;
            t.start();
            for (const QStringList& args : cmds) {
                QProcess process;
                process.setStandardInputFile(QProcess::nullDevice());
                process.start(ffmpeg, args);
                process.waitForFinished(-1);
            }
            const double bare = double(t.elapsed()) / 1000.0;
            clearFolder(out);
            t.restart();
            home.exportEnabledClips();
            waitFor([&] { return busy(); }, 5000);
            waitFor([&] { return !busy(); }, 600000);
            const double screen = double(t.elapsed()) / 1000.0;
            std::printf("100 stream-copy clips: screen %.2f s, bare ffmpeg %.2f s, ratio %.3f (target <= 1.05)  [%s]\n",
                        screen, bare, screen / bare, qPrintable(home.m_statusText));
            // The runner by itself, for where the difference lies.
            clearFolder(out);
            ExportRunner runner;
            bool ended = false;
            ExportArguments arguments;
            arguments.clips = hundred;
            arguments.ffmpegPath = ffmpeg;
            arguments.inputPath = home.m_inputPathController.trimmedText();
            arguments.outputFolder = out;
            arguments.settings = home.m_exportSettings;
            arguments.source = ExportSource::fromMediaInfo(*home.m_mediaInfo);
            t.restart();
            runner.exportClips(arguments, [&](const Outcome<ExportEnd>&) { ended = true; });
            waitFor([&] { return ended; }, 600000);
            std::printf("100 stream-copy clips, the runner alone: %.2f s\n", double(t.elapsed()) / 1000.0);
        }
    
        // A log flush with a 3.7 M-character log.
        {
            QString big;
            const QString line = QStringLiteral("frame=  158 fps= 56 q=29.0 size=       0kB time=00:00:02.50 bitrate=   0.2kbits/s");
            while (big.size() < 3'700'000) big += line + QLatin1Char('\n');
            home.m_logText = big;
            double worst = 0, total = 0;
            for (int i = 0; i < 50; ++i) {
                for (int j = 0; j < 10; ++j) home.appendLog(line);
                QElapsedTimer t;
                t.start();
                home.flushPendingLogLines();
                const QString last = home.currentLastLogLine();
                const double ms = double(t.nsecsElapsed()) / 1e6;
                worst = std::max(worst, ms);
                total += ms;
                Q_UNUSED(last);
            }
            std::printf("log flush of 10 lines into %lld characters: mean %.3f ms, worst %.3f ms (target <= 0.5 ms)\n",
                        qlonglong(home.m_logText.size()), total / 50, worst);
        }
        return 0;
    }

    bool logStarted() const { return !home.m_pendingLogLines.isEmpty() || !home.m_logText.isEmpty(); }

    double msFromClickToFirstFfmpeg()
    {
        QElapsedTimer timer;
        timer.start();
        home.exportEnabledClips();
        waitFor([&] { return logStarted(); });
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        return ms;
    }
};

}  // namespace pellorin

using namespace pellorin;


int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir temp;
    qputenv("XDG_CONFIG_HOME", temp.filePath("config").toUtf8());
    QApplication app(argc, argv);
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    const QString media = temp.filePath("source.mp4");
    if (QProcess::execute(ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-f",
                                   "lavfi", "-i", "sine=sample_rate=48000", "-t", "120", "-c:v", "libx264", "-preset",
                                   "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", media})
        != 0) {
        std::fprintf(stderr, "could not make the source\n");
        return 1;
    }
    const QString out = temp.filePath("out");
    QDir().mkpath(out);

    PellorinApp window;
    auto* home = new PellorinHome;
    window.setHome(home);
    window.resize(1400, 860);
    window.show();
    PellorinHomeProbe p{*home};
    if (!p.waitFor([&] { return p.ready(); }) || !p.load(media)) {
        std::fprintf(stderr, "FFmpeg or the probe failed\n");
        return 1;
    }
    return p.measure(ffmpeg, out);
}
