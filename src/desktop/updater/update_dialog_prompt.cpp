#include "desktop/updater/update_dialog_prompt.h"

#include "desktop/updater/update_dialog.h"

#include <QApplication>

namespace kelvo {

namespace {

Brightness applicationBrightness()
{
    return QApplication::palette().color(QPalette::Window).lightness() < 128 ? Brightness::Dark : Brightness::Light;
}

} // namespace

UpdateDialogPrompt::UpdateDialogPrompt(std::function<Brightness()> brightness)
    : m_brightness(brightness ? std::move(brightness) : applicationBrightness)
{
}

void UpdateDialogPrompt::show(const UpdateCheckOutcome &outcome)
{
    auto *dialog = new UpdateDialog(outcome, buildAppTheme(m_brightness()));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace kelvo
