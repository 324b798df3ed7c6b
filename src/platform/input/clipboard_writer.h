#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace kelvo {

// Writes the system clipboard.
class ClipboardWriter
{
public:
    virtual ~ClipboardWriter() = default;

    // Replaces the clipboard's contents with one plain-text UTF-8 item. Completes once the
    // clipboard is this application's, which serves it to other applications from then on;
    // throws InputError when the clipboard could not be taken.
    virtual QCoro::Task<> writeText(QString text) = 0;
};

// The platform's clipboard writer (the application's Qt clipboard).
std::shared_ptr<ClipboardWriter> createClipboardWriter();

} // namespace kelvo
