#include "platform/input/linux/qt_clipboard_writer.h"

#include "platform/input/input_error.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace kelvo {

QCoro::Task<> QtClipboardWriter::writeText(QString text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        throw InputError(QStringLiteral("The clipboard is not available"));
    auto *data = new QMimeData;
    data->setText(text);
    clipboard->setMimeData(data, QClipboard::Clipboard);
    // On X11 the write is done once the selection is ours; platforms without an outside
    // clipboard keep the data in the application itself.
    const bool done = QGuiApplication::platformName() == QLatin1String("xcb")
        ? clipboard->ownsClipboard()
        : clipboard->text(QClipboard::Clipboard) == text;
    if (!done)
        throw InputError(QStringLiteral("The clipboard could not be taken"));
    co_return;
}

std::shared_ptr<ClipboardWriter> createClipboardWriter()
{
    return std::make_shared<QtClipboardWriter>();
}

} // namespace kelvo
