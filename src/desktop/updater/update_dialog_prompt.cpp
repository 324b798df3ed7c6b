/*
 * For each outcome, creates a parentless UpdateDialog that deletes itself when closed, shows it
 * without blocking, and brings it to the front.
 */
#include "desktop/updater/update_dialog_prompt.h"

#include "desktop/updater/update_dialog.h"

namespace kelvo {

void UpdateDialogPrompt::show(const UpdateCheckOutcome &outcome)
{
    auto *dialog = new UpdateDialog(outcome);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace kelvo
