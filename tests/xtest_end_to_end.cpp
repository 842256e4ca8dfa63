#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include "app/clips/clip_card.h"
#include "app/clips/clip_list_view.h"
#include "app/crop/clip_settings_dialog.h"
#include "app/crop/crop_form_fields.h"
#include "app/export/export_footer.h"
#include "app/home/pellorin_home.h"
#include "app/preview/video_surface.h"
#include "app/shell/pellorin_app.h"
#include "app/widgets/overlay_dialog.h"
#include "app/widgets/path_field.h"
#include "support/media_fixtures.h"
#include "support/memory_settings_store.h"

namespace pellorin {

// Reads the home state as the walk goes, and does what the test cannot do
// through a widget (a seek to an exact time).
struct PellorinHomeProbe {
    PellorinHome& home;

    const QString& status() const { return home.m_statusText; }
    QString log() const { return home.m_logText.text(); }
    const QList<ClipItem>& clips() const { return home.m_clips; }
    std::optional<int> selected() const { return home.m_selectedClipIndex; }
    std::chrono::microseconds position() const { return home.m_position; }
    bool ffmpegOk() const { return home.m_ffmpegValidation.ffmpegOk() && home.m_ffmpegValidation.ffprobeOk(); }
    bool previewReady() const { return home.isPreviewReady(); }
    bool mediaInfoLoaded() const { return home.m_mediaInfo.has_value(); }
    int keyframes() const { return int(home.m_keyframes.size()); }
    int thumbnails() const { return int(home.m_thumbnailFiles.size()); }
    bool generatingThumbnails() const { return home.m_isGeneratingThumbnails; }
    bool waveformReady() const { return home.m_waveformFile.has_value() && !home.m_isGeneratingWaveform; }
    bool loading() const { return home.m_isLoadingMedia; }
    bool busy() const { return home.exportBusy(); }
    QWidget* editor() const { return home.m_editorFocusNode; }
    PathField* inputField() const { return home.m_topBarUi.inputPath; }
    PathField* outputField() const { return home.m_topBarUi.outputFolder; }
    QToolButton* clipSettingsButton() const { return home.m_timelineUi.clipSettingsButton; }
    ClipCard* card(const QString& id) const
    {
        return home.m_clipListUi.view ? home.m_clipListUi.view->cardFor(id) : nullptr;
    }
    QCheckBox* thumbnailSwitch() const { return home.m_timelineUi.thumbnailSwitch; }
    QCheckBox* waveformSwitch() const { return home.m_timelineUi.waveformSwitch; }
    bool previewFrame() const
    {
        return home.m_previewUi.surface && !home.m_previewUi.surface->model().frame.isNull();
    }
    // The timeline draws the thumbnails and the waveform it has read.
    bool timelineImages() const { return !home.m_timelineThumbnails.isEmpty() && !home.m_timelineWaveform.isNull(); }
    bool clipSettingsOpen() const { return !home.m_clipSettingsDialog.isNull(); }
    QWidget* sidePanelHeader() const { return home.m_sidePanelUi.header; }
    QString effectiveOutputFolder() const { return home.effectiveOutputFolder(); }
    QString plannedPath(const ClipItem& clip) const
    {
        return home.m_commandBuilder.makeOutputPath(clip, home.m_inputPathController.trimmedText(),
                                                    home.effectiveOutputFolder(), home.m_exportSettings);
    }
    QString joinedPath() const
    {
        return home.m_commandBuilder.makeJoinedOutputPath(home.m_inputPathController.trimmedText(),
                                                          home.m_clips.first().outputFileNameOverride(),
                                                          home.effectiveOutputFolder(), home.m_exportSettings);
    }
    void seekTo(std::chrono::microseconds target) { home.seekToFromUser(target); }
    bool settledAt(std::chrono::microseconds target) const
    {
        return !home.m_pendingSeekTarget && std::chrono::abs(home.m_position - target) < std::chrono::milliseconds(2);
    }
};

}  // namespace pellorin

using namespace pellorin;
using namespace std::chrono_literals;

namespace {

constexpr int kSlowMs = 40000;
constexpr double kFrame = 1.0 / 25.0;

// File dialogs answered by the test; the project file is the one answer.
class ScriptedDialogs : public NativeDialogs {
public:
    std::optional<QString> projectFile;
    std::optional<QString> openFile(QWidget*, const QString&, const QStringList&) override { return projectFile; }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&, const QStringList&) override
    {
        return projectFile;
    }
    std::optional<QString> pickFolder(QWidget*, const QString&, const QString&) override { return std::nullopt; }
    bool openUrl(const QUrl&) override { return false; }
};

// The real window on the real machine, with settings kept in memory.
struct Window {
    std::shared_ptr<ScriptedDialogs> dialogs;
    PellorinApp window;
    PellorinHome* home = nullptr;

    explicit Window(std::shared_ptr<ScriptedDialogs> d) : dialogs(std::move(d))
    {
        HomeEnvironment env = HomeEnvironment::system();
        env.settingsStore = std::make_shared<fixtures::MemorySettingsStore>();
        env.dialogs = dialogs;
        env.openFolder = [](const QString&) -> std::optional<QString> { return std::nullopt; };
        home = new PellorinHome(std::move(env));
        window.setHome(home);
        window.setGeometry(0, 0, 1600, 1000);
        window.show();
        window.activateWindow();
    }
    PellorinHomeProbe probe() { return PellorinHomeProbe{*home}; }
    void key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::sendKeyEvent(QTest::Click, window.windowHandle(), key, QString(), mods);
    }
    bool focusEditor()
    {
        if (!probe().editor()) return false;
        probe().editor()->setFocus(Qt::OtherFocusReason);
        return QTest::qWaitFor([&] { return QApplication::focusWidget() == probe().editor(); });
    }
    void typeInto(QLineEdit* field, const QString& text, bool enter)
    {
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        if (enter) QTest::keyClick(field, Qt::Key_Return);
    }
    QToolButton* toolButton(const QString& tooltip)
    {
        for (QToolButton* b : home->findChildren<QToolButton*>()) {
            if (b->toolTip() == tooltip && b->isVisible()) return b;
        }
        return nullptr;
    }
    OverlayDialog* dialog(const QString& name)
    {
        for (OverlayDialog* d : OverlayDialog::openDialogs(home)) {
            if (d->objectName() == name && !d->isFinished()) return d;
        }
        return nullptr;
    }
    void shot(const QString& name)
    {
        QCoreApplication::processEvents();
        const QImage image = window.grab().toImage();
        QString dir = qEnvironmentVariable("PELLORIN_SCREENSHOT_DIR");
        if (dir.isEmpty()) dir = QCoreApplication::applicationDirPath() + QStringLiteral("/walkthrough");
        QDir().mkpath(dir);
        image.save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
};

QPushButton* button(QWidget* in, const QString& text)
{
    for (QPushButton* b : in->findChildren<QPushButton*>()) {
        if (b->text() == text) return b;
    }
    return nullptr;
}

// ffprobe's answer for one entry of the first video stream, or of the format.
QString probeEntry(const QString& file, const QString& entry, bool format = false)
{
    QByteArray out;
    QStringList args{"-v", "error"};
    if (!format) args << "-select_streams" << "v:0";
    args << "-show_entries" << (format ? QStringLiteral("format=") : QStringLiteral("stream=")) + entry << "-of"
         << "default=noprint_wrappers=1:nokey=1" << file;
    if (fixtures::run(fixtures::ffprobe(), args, &out) != 0) return {};
    return QString::fromUtf8(out).trimmed();
}

double videoDuration(const QString& file)
{
    // Counted frames: the container's duration includes the audio's padding.
    QByteArray out;
    fixtures::run(fixtures::ffprobe(), {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                                        "stream=nb_read_frames", "-of", "default=noprint_wrappers=1:nokey=1", file},
                  &out);
    return QString::fromUtf8(out).trimmed().toDouble() * kFrame;
}

double seconds(std::chrono::microseconds t) { return double(t.count()) / 1e6; }

struct SavedClip {
    QString name;
    std::chrono::microseconds start, end;
    bool cropEnabled;
    int left, right, top, bottom;
    bool operator==(const SavedClip&) const = default;
};

QList<SavedClip> summary(const QList<ClipItem>& clips)
{
    QList<SavedClip> out;
    for (const ClipItem& c : clips) {
        const ClipTransformSettings& t = c.transform();
        out.append({c.name(), c.start(), c.end(), t.cropEnabled(), t.cropLeft(), t.cropRight(), t.cropTop(),
                    t.cropBottom()});
    }
    return out;
}

}  // namespace

class EndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void theWholeRoad()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString made = fixtures::media(
            "e2e_10s.mp4", {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=10", "-f", "lavfi", "-i",
                            "sine=frequency=440:duration=10", "-c:v", "libx264", "-preset", "ultrafast", "-g", "25",
                            "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
        QVERIFY(!made.isEmpty());
        const QString media = dir.filePath("walk.mp4");
        QVERIFY(QFile::copy(made, media));
        const QString output = dir.filePath("out");
        QVERIFY(QDir().mkpath(output));
        auto dialogs = std::make_shared<ScriptedDialogs>();
        dialogs->projectFile = dir.filePath("walk.pellorin.json");

        QList<SavedClip> saved;
        {
            Window w(dialogs);
            PellorinHomeProbe p = w.probe();
            QVERIFY(QTest::qWaitForWindowActive(&w.window));
            QTRY_VERIFY_WITH_TIMEOUT(p.ffmpegOk(), kSlowMs);
            w.shot("01-start");

            // Open through the path field.
            w.typeInto(p.inputField()->lineEdit(), media, true);
            QTRY_COMPARE_WITH_TIMEOUT(p.status(), QString("Media loaded."), kSlowMs);
            QTRY_VERIFY_WITH_TIMEOUT(p.previewReady(), kSlowMs);
            QTRY_VERIFY_WITH_TIMEOUT(p.keyframes() >= 10, kSlowMs);
            // Thumbnails and the waveform are off at first; a user switches them on.
            for (QCheckBox* box : {p.thumbnailSwitch(), p.waveformSwitch()}) {
                QVERIFY(box && box->isVisible());
                if (!box->isChecked()) box->click();
                QVERIFY(box->isChecked());
            }
            QTRY_VERIFY_WITH_TIMEOUT(p.thumbnails() > 0 && !p.generatingThumbnails(), kSlowMs);
            QTRY_VERIFY_WITH_TIMEOUT(p.waveformReady(), kSlowMs);
            QTRY_VERIFY_WITH_TIMEOUT(p.timelineImages(), kSlowMs);
            QTRY_VERIFY_WITH_TIMEOUT(p.previewFrame(), kSlowMs);
            QTRY_VERIFY(!p.loading());
            w.shot("02-media-loaded");

            // The output folder, typed.
            w.typeInto(p.outputField()->lineEdit(), output, true);
            QTRY_COMPARE(QDir(p.effectiveOutputFolder()).absolutePath(), QDir(output).absolutePath());

            // Three clips: Insert at the playhead, then I and O at seeked times.
            const int before = int(p.clips().size());
            QList<SavedClip> beforeLastEnd;  // the state the last recorded edit (O) started from
            const QList<std::pair<std::chrono::microseconds, std::chrono::microseconds>> spans{
                {1000ms, 3000ms}, {4000ms, 6520ms}, {7000ms, 9000ms}};
            for (const auto& [start, end] : spans) {
                QVERIFY(w.focusEditor());
                p.seekTo(start);
                QTRY_VERIFY_WITH_TIMEOUT(p.settledAt(start), 10000);
                const int count = int(p.clips().size());
                w.key(Qt::Key_Insert);
                QTRY_COMPARE(int(p.clips().size()), count + 1);
                QVERIFY(p.selected().has_value());
                w.key(Qt::Key_I);
                p.seekTo(end);
                QTRY_VERIFY_WITH_TIMEOUT(p.settledAt(end), 10000);
                beforeLastEnd = summary(p.clips());
                w.key(Qt::Key_O);
                const ClipItem& c = p.clips()[*p.selected()];
                QCOMPARE(c.start(), std::chrono::microseconds(start));
                QCOMPARE(c.end(), std::chrono::microseconds(end));
            }
            QCOMPARE(int(p.clips().size()), before + 3);
            // Any clip the load made by itself is switched off for the exports.
            for (int i = 0; i < before; ++i) {
                ClipCard* card = p.card(p.clips()[i].id());
                QVERIFY(card);
                auto* enabled = card->findChild<QCheckBox*>("clipEnabled");
                QVERIFY(enabled);
                if (enabled->isChecked()) enabled->click();
                QTRY_VERIFY(!p.clips()[i].enabled());
            }
            w.shot("03-three-clips");

            // Rename the middle one through its card.
            const QString middleId = p.clips()[before + 1].id();
            QTRY_VERIFY(p.card(middleId));
            auto* name = p.card(middleId)->findChild<QLineEdit*>("clipName");
            QVERIFY(name);
            w.typeInto(name, "Middle part", false);
            QTRY_COMPARE(p.clips()[before + 1].name(), QString("Middle part"));
            w.shot("04-renamed");

            // Crop the last one through the clip settings dialog.
            const int cropped = before + 2;
            QVERIFY(w.focusEditor());
            p.seekTo(8000ms);
            QTRY_VERIFY_WITH_TIMEOUT(p.settledAt(8000ms), 10000);
            ClipCard* lastCard = p.card(p.clips()[cropped].id());
            QVERIFY(lastCard);
            QTest::mouseClick(lastCard, Qt::LeftButton, {}, QPoint(5, 5));
            QTRY_COMPARE(p.selected(), std::optional<int>(cropped));
            QTRY_VERIFY(p.clipSettingsButton() && p.clipSettingsButton()->isVisible());
            p.clipSettingsButton()->click();
            ClipSettingsDialog* settings = nullptr;
            QTRY_VERIFY((settings = w.window.findChild<ClipSettingsDialog*>()));
            const std::array<int, 4> edges{40, 40, 20, 20};  // left, right, top, bottom
            for (int side = 0; side < 4; ++side)
                w.typeInto(settings->cropField(side)->lineEdit(), QString::number(edges[size_t(side)]), false);
            if (!settings->standardCropBox()->isChecked()) settings->standardCropBox()->click();
            w.shot("05-clip-settings-crop");
            QTest::mouseClick(settings->applyButton(), Qt::LeftButton);
            QTRY_VERIFY(!p.clipSettingsOpen());
            {
                const ClipTransformSettings& t = p.clips()[cropped].transform();
                QVERIFY(t.cropEnabled());
                QCOMPARE((std::array<int, 4>{t.cropLeft(), t.cropRight(), t.cropTop(), t.cropBottom()}), edges);
            }
            w.shot("06-cropped");

            // Undo and redo once. Renaming and the clip settings dialog
            // record no step, so the undo goes back to before the last O.
            const QList<SavedClip> edited = summary(p.clips());
            QVERIFY(w.focusEditor());
            w.key(Qt::Key_Z, Qt::ControlModifier);
            QTRY_COMPARE(summary(p.clips()), beforeLastEnd);
            w.shot("07-undone");
            w.key(Qt::Key_Y, Qt::ControlModifier);
            QTRY_COMPARE(summary(p.clips()), edited);

            // Save the project.
            QToolButton* save = w.toolButton("Save project");
            QVERIFY(save);
            save->click();
            QTRY_COMPARE(p.status(), "Project saved to " + *dialogs->projectFile);
            QVERIFY(QFileInfo::exists(*dialogs->projectFile));
            saved = summary(p.clips());
            w.shot("08-saved");

            // Export the enabled clips, one file each.
            auto* exportButton = w.home->findChild<QPushButton*>("exportEnabledClipsButton");
            QVERIFY(exportButton);
            QTRY_VERIFY(exportButton->isEnabled());
            exportButton->click();
            QTRY_VERIFY_WITH_TIMEOUT(p.busy(), 10000);
            w.shot("09-exporting");
            QTRY_VERIFY_WITH_TIMEOUT(!p.busy(), kSlowMs);
            QVERIFY2(p.status() == "Export finished.", qPrintable(p.status() + "\n" + p.log()));
            w.shot("10-exported");
            for (int i = before; i < before + 3; ++i) {
                const ClipItem& c = p.clips()[i];
                const QString file = p.plannedPath(c);
                QVERIFY2(QFileInfo::exists(file), qPrintable(file));
                const double want = seconds(c.end() - c.start());
                QVERIFY2(std::abs(videoDuration(file) - want) <= kFrame + 1e-6,
                         qPrintable(QString("%1: %2 s, wanted %3 s").arg(file).arg(videoDuration(file)).arg(want)));
                const QString size = probeEntry(file, "width,height").replace('\n', 'x');
                QCOMPARE(size, i == cropped ? QString("560x320") : QString("640x360"));
            }
            for (int i = 0; i < before; ++i) QVERIFY(!QFileInfo::exists(p.plannedPath(p.clips()[i])));

            // Joined, with a chapter per clip; the crop differs, so a user is asked.
            auto* type = w.home->findChild<QComboBox*>("exportOutputTypeChoice");
            QVERIFY(type);
            const int joinedIndex = type->findText("Joined");
            QVERIFY(joinedIndex >= 0);
            type->setCurrentIndex(joinedIndex);
            emit type->activated(joinedIndex);
            QTRY_VERIFY(exportButton->isEnabled());
            const QString joined = p.joinedPath();
            exportButton->click();
            QTRY_VERIFY_WITH_TIMEOUT(p.busy() || w.dialog("joinedCompatibilityDialog"), 10000);
            if (OverlayDialog* d = w.dialog("joinedCompatibilityDialog")) {
                w.shot("11-joined-compatibility");
                QPushButton* answer = button(d, "Disable inconsistent clip settings and Encode");
                if (!answer) answer = button(d, "Continue Encoding");
                QVERIFY(answer);
                answer->click();
            }
            QTRY_VERIFY_WITH_TIMEOUT(!p.busy() && !w.dialog("joinedCompatibilityDialog"), kSlowMs);
            QVERIFY2(p.status() == "Export finished.", qPrintable(p.status() + "\n" + p.log()));
            w.shot("12-joined");
            QVERIFY2(QFileInfo::exists(joined), qPrintable(joined));
            QByteArray chapters;
            QCOMPARE(fixtures::run(fixtures::ffprobe(), {"-v", "error", "-show_chapters", "-of", "csv", joined},
                                   &chapters),
                     0);
            QCOMPARE(chapters.count("chapter,"), 3);
            QVERIFY2(chapters.contains("clip_1") && chapters.contains("Middle part") && chapters.contains("clip_3"),
                     chapters.constData());
            double total = 0;
            for (int i = before; i < before + 3; ++i) total += seconds(p.clips()[i].end() - p.clips()[i].start());
            QVERIFY2(std::abs(videoDuration(joined) - total) <= 3 * kFrame + 1e-6,
                     qPrintable(QString("%1 s, wanted %2 s").arg(videoDuration(joined)).arg(total)));
        }

        // A new window loads the saved project.
        {
            Window w(dialogs);
            PellorinHomeProbe p = w.probe();
            QVERIFY(QTest::qWaitForWindowActive(&w.window));
            QTRY_VERIFY_WITH_TIMEOUT(p.ffmpegOk(), kSlowMs);
            QToolButton* load = w.toolButton("Load project");
            QVERIFY(load);
            load->click();
            QTRY_COMPARE_WITH_TIMEOUT(p.inputField()->lineEdit()->text(), media, kSlowMs);
            QTRY_VERIFY_WITH_TIMEOUT(summary(p.clips()) == saved, kSlowMs);
            QTRY_VERIFY_WITH_TIMEOUT(p.previewReady() && !p.loading(), kSlowMs);
            QTRY_VERIFY_WITH_TIMEOUT(p.previewFrame(), kSlowMs);
            w.shot("13-project-reloaded");
            QCOMPARE(summary(p.clips()), saved);
        }
    }
};

QTEST_MAIN(EndToEndTest)
#include "xtest_end_to_end.moc"
