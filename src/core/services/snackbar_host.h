#pragma once

#include <QString>

namespace kelvo {

// What the application shell implements to show the snackbar messenger's messages: one short
// plain-text message at a time, at the bottom of the window. The messenger decides when a
// message goes and which one comes next; the host only shows and hides.
class SnackbarHost
{
public:
    virtual ~SnackbarHost() = default;

    // Shows `message`, replacing nothing: the messenger hides the previous one first.
    virtual void showSnackbar(const QString &message) = 0;
    // Removes the message on show.
    virtual void hideSnackbar() = 0;
};

} // namespace kelvo
