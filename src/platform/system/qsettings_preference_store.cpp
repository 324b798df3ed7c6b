/*
 * Keeps every preference as text in an in-memory hash that serves all reads, and mirrors it to an
 * INI file on a one-thread pool. Each change updates the hash at once, then queues a task holding
 * a copy of the whole hash. A shared generation counter lets a queued task skip itself when a
 * newer one follows, and a shared flag limits the failure message to one. Flags and reals are
 * converted to and from text here, with the C locale for numbers.
 */
#include "platform/system/qsettings_preference_store.h"

#include "platform/log/console_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>

namespace kelvo {

namespace {

// The only texts that read back as flags; any other stored text reads as an absent flag.
const QString trueText = QStringLiteral("true");
const QString falseText = QStringLiteral("false");

// Prints a line of the writer thread where the console's other lines are printed.
void sayFromWriter(const QString &line)
{
    // Queued onto the application object's thread so the log line is printed there; without an
    // application object it is printed directly.
    if (QCoreApplication *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, [line] { consoleLog(line); }, Qt::QueuedConnection);
    else
        consoleLog(line);
}

} // namespace

QSettingsPreferenceStore::QSettingsPreferenceStore(QString filePath)
    : m_filePath(std::move(filePath))
{
    // One writer thread, so the writes reach the file in the order they were made.
    m_writer.setMaxThreadCount(1);
    // Read synchronously, so every read after construction sees the file's contents.
    const QSettings settings(m_filePath, QSettings::IniFormat);
    for (const QString &key : settings.allKeys()) {
        const QVariant value = settings.value(key);
        // The store writes only texts; anything else was not written by it and is left out.
        if (value.typeId() == QMetaType::QString)
            m_entries.insert(key, value.toString());
    }
}

// The pool must not be destroyed with a write still pending, and the last change must reach the
// disk.
QSettingsPreferenceStore::~QSettingsPreferenceStore()
{
    waitForWrites();
}

QString QSettingsPreferenceStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/preferences.ini");
}

std::optional<QString> QSettingsPreferenceStore::text(const QString &key) const
{
    const auto found = m_entries.constFind(key);
    if (found == m_entries.cend())
        return std::nullopt;
    return *found;
}

std::optional<bool> QSettingsPreferenceStore::flag(const QString &key) const
{
    const std::optional<QString> stored = text(key);
    // An absent key and texts such as "yes" or "1" both give std::nullopt.
    if (stored == trueText)
        return true;
    if (stored == falseText)
        return false;
    return std::nullopt;
}

std::optional<double> QSettingsPreferenceStore::real(const QString &key) const
{
    const std::optional<QString> stored = text(key);
    if (!stored)
        return std::nullopt;
    bool ok = false;
    // The C locale fixes the decimal point to '.', whatever the user's locale; "1,5" fails and
    // reads as absent.
    const double value = QLocale::c().toDouble(*stored, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

bool QSettingsPreferenceStore::contains(const QString &key) const
{
    return m_entries.contains(key);
}

void QSettingsPreferenceStore::setText(const QString &key, const QString &value)
{
    store(key, value);
}

void QSettingsPreferenceStore::setFlag(const QString &key, bool value)
{
    store(key, value ? trueText : falseText);
}

void QSettingsPreferenceStore::setReal(const QString &key, double value)
{
    // The shortest text that parses back to the same double, for example 0.1 becomes "0.1".
    store(key, QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest));
}

void QSettingsPreferenceStore::remove(const QString &key)
{
    // A write is scheduled only when a key was actually removed.
    if (m_entries.remove(key) > 0)
        scheduleWrite();
}

void QSettingsPreferenceStore::waitForWrites()
{
    m_writer.waitForDone();
}

void QSettingsPreferenceStore::store(const QString &key, const QString &value)
{
    // The hash changes first, so a read right after sees the new value before the file does.
    m_entries.insert(key, value);
    scheduleWrite();
}

void QSettingsPreferenceStore::scheduleWrite()
{
    // Three quick writes take generations 1, 2 and 3; tasks 1 and 2 find the counter at 3 and
    // return, and only task 3 writes.
    const quint64 generation = ++*m_latestWrite;
    m_writer.start([latest = m_latestWrite, said = m_failureSaid, generation, filePath = m_filePath, entries = m_entries] {
        // A newer write is queued behind this one and carries everything this one would.
        if (latest->load() != generation)
            return;
        // Said once: a file that cannot be written fails every later write the same way.
        if (!writeFile(filePath, entries) && !said->exchange(true))
            sayFromWriter(QStringLiteral("Preferences could not be saved to ") + filePath
                          + QStringLiteral("; the settings of this session are kept until the application ends."));
    });
}

bool QSettingsPreferenceStore::writeFile(const QString &filePath, const Entries &entries)
{
    // A folder that cannot be created counts as a failed write.
    if (!QDir().mkpath(QFileInfo(filePath).absolutePath()))
        return false;
    QSettings settings(filePath, QSettings::IniFormat);
    // Cleared first, so keys removed from the hash also disappear from the file.
    settings.clear();
    for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry)
        settings.setValue(entry.key(), entry.value());
    // The status is known only after sync has written the file.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace kelvo
