#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace kelvo {

// The one way the system prints its diagnostics: one plain line on standard output.
// Callers pass the exact line; nothing here formats, and no token or patient value
// may ever be handed to it.
void consoleLog(const QString &line);

// Test hook: while a capture lives, every line is also recorded (and still printed).
class ConsoleLogCapture
{
public:
    ConsoleLogCapture();
    ~ConsoleLogCapture();
    ConsoleLogCapture(const ConsoleLogCapture &) = delete;
    ConsoleLogCapture &operator=(const ConsoleLogCapture &) = delete;

    const QStringList &lines() const { return m_lines; }
    bool contains(const QString &line) const { return m_lines.contains(line); }
    void clear() { m_lines.clear(); }

private:
    friend void consoleLog(const QString &line);
    QStringList m_lines;
    ConsoleLogCapture *m_previous = nullptr;
};

} // namespace kelvo
