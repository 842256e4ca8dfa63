#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QFuture>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QThreadPool>

#include "models/app_settings.h"
#include "models/clip_project.h"
#include "services/background.h"
#include "services/outcome.h"

namespace pellorin {

// A failure of the preference store itself (the file could not be written).
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A per-user store of text values by key. Used from one worker at a time.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // The text stored under `key`, or nothing when there is none.
    virtual std::optional<QString> read(const QString& key) = 0;
    // Replaces the text under `key`; returns once the store holds it on
    // disk. Throws StoreError, leaving the previous value, on failure.
    virtual void write(const QString& key, const QString& value) = 0;
};

// A QSettings INI file.
class IniSettingsStore : public SettingsStore {
public:
    // The user's store: QSettings(IniFormat, UserScope, "Pellorin", "Pellorin"),
    // $XDG_CONFIG_HOME/Pellorin/Pellorin.ini (%APPDATA% on Windows).
    IniSettingsStore();
    // An INI file at `filePath`.
    explicit IniSettingsStore(const QString& filePath);

    QString filePath() const;
    std::optional<QString> read(const QString& key) override;
    void write(const QString& key, const QString& value) override;

private:
    std::optional<QString> m_filePath;
};

// An INI store in a temporary folder of its own, removed with the store.
// For tests.
class TemporarySettingsStore : public SettingsStore {
public:
    TemporarySettingsStore();
    QString filePath() const { return m_store->filePath(); }
    std::optional<QString> read(const QString& key) override { return m_store->read(key); }
    void write(const QString& key, const QString& value) override { m_store->write(key, value); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<IniSettingsStore> m_store;
};

// The settings document in the preference store, and project files.
//
// Every operation runs on one worker of its own, one after the other in the
// order they were called, so saves land in that order and a load sees every
// save called before it. Each returns a future of its outcome; given a
// context object, `done` runs on the context's thread once the operation has
// ended, unless the context was destroyed first.
//
// A settings document that cannot be read is copied, before the load
// reports its failure, under "pellorin_settings_unreadable"; the document
// under "pellorin_settings" stays as it is until the next save.
class SettingsRepository {
public:
    static inline const QString settingsKey = QStringLiteral("pellorin_settings");
    static inline const QString unreadableSettingsKey = QStringLiteral("pellorin_settings_unreadable");

    // Uses the user's preference store.
    SettingsRepository();
    explicit SettingsRepository(std::shared_ptr<SettingsStore> store);
    // Waits for the operations still queued, so no save is lost.
    ~SettingsRepository();

    SettingsRepository(const SettingsRepository&) = delete;
    SettingsRepository& operator=(const SettingsRepository&) = delete;

    // The defaults when nothing (or the empty text) is stored. Fails when
    // the text is not JSON, not an object, or holds a value of a wrong type.
    QFuture<Outcome<AppSettings>> loadSettings(QObject* context = nullptr, Completion<AppSettings> done = {});
    // Writes the compact JSON document, replacing what was there.
    QFuture<Outcome<void>> saveSettings(const AppSettings& settings, QObject* context = nullptr,
                                        Completion<void> done = {});

    QFuture<Outcome<ClipProject>> loadProject(const QString& filePath, QObject* context = nullptr,
                                              Completion<ClipProject> done = {});
    // Writes through a temporary file: on failure the old file stays. The
    // file's folder must exist.
    QFuture<Outcome<void>> saveProject(const QString& filePath, const ClipProject& project, QObject* context = nullptr,
                                       Completion<void> done = {});

    // The pieces the operations run, for use on a worker.
    static AppSettings parseSettingsDocument(const QString& text);  // throws ModelError
    static QByteArray projectFileText(const ClipProject& project);
    // Both throw StoreError when the file cannot be read or written, and
    // reading throws ModelError when the text is not a project document.
    static ClipProject readProjectFile(const QString& filePath);
    static void writeProjectFile(const QString& filePath, const ClipProject& project);

private:
    template <typename T, typename Work>
    QFuture<Outcome<T>> enqueue(Work work, QObject* context, Completion<T> done);

    std::shared_ptr<SettingsStore> m_store;
    QThreadPool m_worker;
};

template <typename T, typename Work>
QFuture<Outcome<T>> SettingsRepository::enqueue(Work work, QObject* context, Completion<T> done)
{
    QFuture<Outcome<T>> future =
        QtConcurrent::run(&m_worker, [work = std::move(work)]() mutable { return outcomeOf<T>(work); });
    if (context && done) deliverOutcome<T>(context, future, std::move(done));
    return future;
}

}  // namespace pellorin
