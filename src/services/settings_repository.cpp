/*
 * Keeps text values under keys in an INI file through QSettings, and builds on it a repository
 * that loads and saves the JSON settings document and reads and writes project files.
 * IniSettingsStore opens a fresh QSettings for every read and write, on either a given path or the
 * per-user location, and TemporarySettingsStore wraps one in a temporary folder.
 * SettingsRepository turns each operation into a job on a single-thread pool, and its settings
 * jobs each copy the shared pointer to the store. Project files bypass the store: they are read
 * whole, checked as UTF-8, parsed as JSON and written through QSaveFile.
 */
#include "settings_repository.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStringDecoder>

namespace pellorin {

namespace {

const QString organisation = QStringLiteral("Pellorin");
const QString application = QStringLiteral("Pellorin");

// Gives the reason text placed after the file name in a StoreError message; NoError yields the
// empty string.
QString statusText(QSettings::Status status)
{
    switch (status) {
        case QSettings::AccessError:
            return QStringLiteral("the settings file cannot be accessed");
        case QSettings::FormatError:
            return QStringLiteral("the settings file is not a valid INI file");
        case QSettings::NoError:
            break;
    }
    return QString();
}

}  // namespace

IniSettingsStore::IniSettingsStore() = default;

IniSettingsStore::IniSettingsStore(const QString& filePath) : m_filePath(filePath) {}

// Reports the explicit path when one was given, else asks a throwaway QSettings built with the
// same scope and names that openSettings uses.
QString IniSettingsStore::filePath() const
{
    if (m_filePath) return *m_filePath;
    return QSettings(QSettings::IniFormat, QSettings::UserScope, organisation, application).fileName();
}

namespace {
std::unique_ptr<QSettings> openSettings(const std::optional<QString>& filePath)
{
    // Built anew on each call and destroyed with the caller's pointer, so no QSettings object is
    // kept between operations.
    if (filePath) return std::make_unique<QSettings>(*filePath, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, organisation, application);
}
}  // namespace

std::optional<QString> IniSettingsStore::read(const QString& key)
{
    const auto settings = openSettings(m_filePath);
    // QSettings shares one view of a file per process and retries a write
    // that failed whenever the file is opened again, reporting AccessError
    // even though the file itself reads; only an unreadable file fails here.
    const QFileInfo file(settings->fileName());
    // A format error always fails; an access error fails only when the file exists and cannot be
    // read. A missing file therefore reads as empty, and every key gives nullopt.
    if (settings->status() == QSettings::FormatError ||
        (settings->status() == QSettings::AccessError && file.exists() && !file.isReadable())) {
        throw StoreError(
            QStringLiteral("Could not read %1: %2.").arg(settings->fileName(), statusText(settings->status())));
    }
    const QVariant value = settings->value(key);
    // An invalid QVariant means the key is absent, as opposed to present with the empty text.
    if (!value.isValid()) return std::nullopt;
    // An unquoted text with commas, written by hand, reads as a list.
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

void IniSettingsStore::write(const QString& key, const QString& value)
{
    const auto settings = openSettings(m_filePath);
    // Remembered before the change so that a failed sync can be undone in the shared view.
    const QVariant previous = settings->value(key);
    settings->setValue(key, value);
    // Forces the value to disk now, so the status checked next belongs to this write.
    settings->sync();
    if (settings->status() == QSettings::NoError) return;
    // Put the shared view back to what the file holds, so later reads in
    // this process do not see the value that was not written.
    if (previous.isValid()) {
        settings->setValue(key, previous);
    } else {
        settings->remove(key);
    }
    // Thrown only after the rollback, so the caller's error and the in-process view agree that the
    // old value stands.
    throw StoreError(QStringLiteral("Could not write %1: %2.").arg(settings->fileName(), statusText(settings->status())));
}

// m_dir is declared before m_store, so the temporary folder exists before a path inside it is
// handed to the INI store; reordering the members would build the path from an unconstructed
// QTemporaryDir.
TemporarySettingsStore::TemporarySettingsStore()
    : m_store(std::make_unique<IniSettingsStore>(m_dir.filePath(QStringLiteral("Pellorin.ini"))))
{
}

SettingsRepository::SettingsRepository() : SettingsRepository(std::make_shared<IniSettingsStore>()) {}

SettingsRepository::SettingsRepository(std::shared_ptr<SettingsStore> store) : m_store(std::move(store))
{
    // With one thread the pool runs queued jobs one at a time, which is what gives saves and loads
    // their call order.
    m_worker.setMaxThreadCount(1);
}

SettingsRepository::~SettingsRepository()
{
    // Blocks until every queued job, pending saves included, has finished.
    m_worker.waitForDone();
}

AppSettings SettingsRepository::parseSettingsDocument(const QString& text)
{
    // Any exception thrown by json::parse or AppSettings::fromJson passes to the caller unchanged;
    // only a non-object top level is turned into ModelError here.
    const Json document = json::parse(text);
    if (!document.is_object()) throw ModelError(QStringLiteral("The settings document is not a JSON object."));
    return AppSettings::fromJson(document);
}

QFuture<Outcome<AppSettings>> SettingsRepository::loadSettings(QObject* context, Completion<AppSettings> done)
{
    // The job copies the shared pointer, so the store stays alive for as long as a queued job
    // needs it.
    auto job = [store = m_store]() -> AppSettings {
        const auto text = store->read(settingsKey);
        // Both an absent key and an empty stored text give the defaults without reaching the
        // parser.
        if (!text || text->isEmpty()) return AppSettings::defaults();
        try {
            return parseSettingsDocument(*text);
        } catch (const std::exception& e) {
            // Kept aside so that the next save does not lose it.
            QString error = QString::fromUtf8(e.what());
            try {
                // Saves the raw text under the second key before reporting; if that write fails
                // too, its message is appended, so one ModelError carries both reasons.
                store->write(unreadableSettingsKey, *text);
            } catch (const std::exception& keep) {
                error += QStringLiteral(" It could not be kept aside: ") + QString::fromUtf8(keep.what());
            }
            throw ModelError(error);
        }
    };
    return enqueue<AppSettings>(std::move(job), context, std::move(done));
}

QFuture<Outcome<void>> SettingsRepository::saveSettings(const AppSettings& settings, QObject* context,
                                                        Completion<void> done)
{
    // settings is captured by copy, so the caller may change or drop its AppSettings right after
    // the call; the JSON is built on the worker.
    auto job = [store = m_store, settings] { store->write(settingsKey, json::dumpCompact(settings.toJson())); };
    return enqueue<void>(std::move(job), context, std::move(done));
}

QByteArray SettingsRepository::projectFileText(const ClipProject& project)
{
    return json::dumpIndented(project.toJson());
}

ClipProject SettingsRepository::readProjectFile(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        throw StoreError(QStringLiteral("The project file could not be opened: ") + file.errorString());
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw StoreError(QStringLiteral("The project file could not be read: ") + file.errorString());
    }
    // The decoded text serves only to learn whether the bytes are valid UTF-8; parsing then runs
    // on the original bytes.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(bytes);
    Q_UNUSED(decoded);
    if (decoder.hasError()) throw ModelError(QStringLiteral("The project file is not valid UTF-8 text."));
    const Json document = json::parse(bytes);
    if (!document.is_object()) throw ModelError(QStringLiteral("The project file does not hold a JSON object."));
    return ClipProject::fromJson(document);
}

void SettingsRepository::writeProjectFile(const QString& filePath, const ClipProject& project)
{
    const QByteArray text = projectFileText(project);
    // QSaveFile writes to a temporary file and replaces the target only on commit.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        throw StoreError(QStringLiteral("The project file could not be written: ") + file.errorString());
    }
    // A short write cancels the save so the old file stays; the error text is read before
    // cancelWriting.
    if (file.write(text) != text.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        throw StoreError(QStringLiteral("The project file could not be written: ") + error);
    }
    if (!file.commit())
        throw StoreError(QStringLiteral("The project file could not be written: ") + file.errorString());
}

QFuture<Outcome<ClipProject>> SettingsRepository::loadProject(const QString& filePath, QObject* context,
                                                              Completion<ClipProject> done)
{
    // The path, and in saveProject the project, are copied into the job, so it holds nothing of
    // the caller's.
    auto job = [filePath] { return readProjectFile(filePath); };
    return enqueue<ClipProject>(std::move(job), context, std::move(done));
}

QFuture<Outcome<void>> SettingsRepository::saveProject(const QString& filePath, const ClipProject& project,
                                                       QObject* context, Completion<void> done)
{
    auto job = [filePath, project] { writeProjectFile(filePath, project); };
    return enqueue<void>(std::move(job), context, std::move(done));
}

}  // namespace pellorin
