#pragma once

#include "core/services/scaffold_messenger_key.h"
#include "platform/async/clock.h"

#include <QString>

#include <chrono>
#include <deque>
#include <memory>

namespace kelvo {

// The one way any part of the system shows a short message to the physician.
//
// Messages show one at a time on the host installed in the key: a message given while another
// is showing waits until that one's time is up (or it was closed). Without a host the message
// is only printed. Durations run on kelvo::Clock. Never throws.
class SnackbarMessenger
{
public:
    static constexpr std::chrono::milliseconds defaultDuration{3000};

    explicit SnackbarMessenger(std::shared_ptr<ScaffoldMessengerKey> key);
    SnackbarMessenger(const SnackbarMessenger &) = delete;
    SnackbarMessenger &operator=(const SnackbarMessenger &) = delete;

    void setMessage(const QString &message, std::chrono::milliseconds duration = defaultDuration);

    // Closes the message on show before its time (the physician dismissed it); the next
    // waiting message follows.
    void hideCurrentSnackBar();

    bool isShowing() const { return m_shownOn != nullptr; }
    int waitingCount() const { return int(m_waiting.size()); }

private:
    struct Waiting
    {
        QString message;
        std::chrono::milliseconds duration;
    };

    void showNext();

    std::shared_ptr<ScaffoldMessengerKey> m_key;
    std::deque<Waiting> m_waiting;
    SnackbarHost *m_shownOn = nullptr;
    ClockTimer m_timer;
};

} // namespace kelvo
