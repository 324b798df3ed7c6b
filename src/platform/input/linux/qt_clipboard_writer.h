#pragma once

#include "platform/input/clipboard_writer.h"

namespace kelvo {

// The clipboard through the application's Qt clipboard. On X11 the application owns the
// CLIPBOARD selection after a write and answers other applications' requests for it from its
// event loop; the text is offered as UTF-8 (UTF8_STRING, text/plain;charset=utf-8).
class QtClipboardWriter final : public ClipboardWriter
{
public:
    QCoro::Task<> writeText(QString text) override;
};

} // namespace kelvo
