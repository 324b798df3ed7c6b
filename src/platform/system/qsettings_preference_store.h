#pragma once

#include "platform/system/preference_store.h"

#include <QHash>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace kelvo {

// The preference store in an INI file written through QSettings.
//
// Every entry is kept in the text form the file holds (a flag as "true" or "false", a real in
// its shortest exact decimal form), so a value reads the same before and after a restart. Each
// write hands a copy of all entries to a background thread that rewrites the file; writes
// overtaken by a newer one are skipped. A failed disk write keeps the in-memory value and is
// said once on the console, on the thread of the application object.
class QSettingsPreferenceStore final : public PreferenceStore
{
public:
    // Reads the file (a missing one is an empty store).
    explicit QSettingsPreferenceStore(QString filePath);
    // Waits for the last write to reach the disk.
    ~QSettingsPreferenceStore() override;
    QSettingsPreferenceStore(const QSettingsPreferenceStore &) = delete;
    QSettingsPreferenceStore &operator=(const QSettingsPreferenceStore &) = delete;

    // The store's file in the user's configuration folder of the application.
    static QString defaultFilePath();

    const QString &filePath() const { return m_filePath; }

    std::optional<QString> text(const QString &key) const override;
    std::optional<bool> flag(const QString &key) const override;
    std::optional<double> real(const QString &key) const override;
    bool contains(const QString &key) const override;

    void setText(const QString &key, const QString &value) override;
    void setFlag(const QString &key, bool value) override;
    void setReal(const QString &key, double value) override;
    void remove(const QString &key) override;

    // Blocks until every write started so far is on disk (start-up checks and tests).
    void waitForWrites();

private:
    using Entries = QHash<QString, QString>;

    void store(const QString &key, const QString &value);
    void scheduleWrite();
    // False when the file could not be written.
    static bool writeFile(const QString &filePath, const Entries &entries);

    QString m_filePath;
    Entries m_entries;
    std::shared_ptr<std::atomic<quint64>> m_latestWrite = std::make_shared<std::atomic<quint64>>(0);
    std::shared_ptr<std::atomic<bool>> m_failureSaid = std::make_shared<std::atomic<bool>>(false);
    QThreadPool m_writer;
};

} // namespace kelvo
