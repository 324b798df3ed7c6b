#pragma once

#include "desktop/widgets/active_theme.h"
#include "platform/updater/update_prompt.h"

#include <QDialog>

class QPushButton;

namespace kelvo {

class PlainLabel;

// The self-updater's own dialog: what a check of the update feed found. For a newer version it
// names that version and the running one, and "Open Download Page" opens the download page in
// the browser (through UrlOpener); Kelvo downloads and installs nothing itself. Up to date and a
// failed check have one "OK" button.
class UpdateDialog final : public QDialog
{
    Q_OBJECT
public:
    UpdateDialog(const UpdateCheckOutcome &outcome, const AppTheme &theme = activeTheme(), QWidget *parent = nullptr);

    QString heading() const;
    QString message() const;
    // "Open Download Page" (only for a newer version) and the button that closes.
    QPushButton *downloadButton() const { return m_download; }
    QPushButton *closeButton() const { return m_close; }

private:
    void openDownloadPage();

    UpdateCheckOutcome m_outcome;
    PlainLabel *m_heading = nullptr;
    PlainLabel *m_message = nullptr;
    QPushButton *m_download = nullptr;
    QPushButton *m_close = nullptr;
};

} // namespace kelvo
