#pragma once

#include <optional>

#include <QHash>
#include <QMutex>
#include <QString>

#include "models/json_util.h"
#include "services/settings_repository.h"

namespace fixtures {

// A preference store in memory that counts the writes of the settings
// document (the repository writes from its worker thread).
class MemorySettingsStore : public pellorin::SettingsStore {
public:
    explicit MemorySettingsStore(std::optional<QString> document = std::nullopt)
    {
        if (document) m_values.insert(pellorin::SettingsRepository::settingsKey, *document);
    }
    std::optional<QString> read(const QString& key) override
    {
        QMutexLocker lock(&m_mutex);
        if (!m_values.contains(key)) return std::nullopt;
        return m_values.value(key);
    }
    void write(const QString& key, const QString& value) override
    {
        QMutexLocker lock(&m_mutex);
        m_values.insert(key, value);
        if (key == pellorin::SettingsRepository::settingsKey) ++m_writes;
    }
    int writes()
    {
        QMutexLocker lock(&m_mutex);
        return m_writes;
    }
    // The settings document as stored (null when there is none).
    pellorin::Json document()
    {
        const auto text = read(pellorin::SettingsRepository::settingsKey);
        return text ? pellorin::json::parse(*text) : pellorin::Json();
    }

private:
    QMutex m_mutex;
    QHash<QString, QString> m_values;
    int m_writes = 0;
};

}  // namespace fixtures
