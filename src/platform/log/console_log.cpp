#include "platform/log/console_log.h"

#include <cstdio>

namespace kelvo {

namespace {
ConsoleLogCapture *s_capture = nullptr;
}

void consoleLog(const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (s_capture)
        s_capture->m_lines.append(line);
}

ConsoleLogCapture::ConsoleLogCapture()
    : m_previous(s_capture)
{
    s_capture = this;
}

ConsoleLogCapture::~ConsoleLogCapture()
{
    s_capture = m_previous;
}

} // namespace kelvo
