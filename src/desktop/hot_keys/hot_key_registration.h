#pragma once

#include "platform/async/clock.h"
#include "platform/input/hot_key_service.h"

#include <chrono>
#include <memory>

namespace kelvo {

// One system-wide key combination, kept registered while this object lives. It asks the
// service registrationDelay after it was made; a failed registration is printed and leaves the
// combination inactive. Destroying it releases the registration, cancels a registration not yet
// asked for, and releases at once one that is still being made.
class HotKeyRegistration final
{
public:
    static constexpr std::chrono::milliseconds registrationDelay{3000};

    HotKeyRegistration(std::shared_ptr<HotKeyService> service, HotKeyDefinition definition,
                       HotKeyService::PressCallback onPress);
    ~HotKeyRegistration();
    HotKeyRegistration(const HotKeyRegistration &) = delete;
    HotKeyRegistration &operator=(const HotKeyRegistration &) = delete;

    const HotKeyDefinition &definition() const { return m_definition; }

private:
    struct State
    {
        bool disposed = false;
        HotKeyHandle handle = 0;
    };

    void registerNow();
    // Asks the service; keeps the handle unless the registration was disposed meanwhile.
    static QCoro::Task<> registerWith(std::shared_ptr<HotKeyService> service, HotKeyDefinition definition,
                                      HotKeyService::PressCallback onPress, std::shared_ptr<State> state);

    std::shared_ptr<HotKeyService> m_service;
    HotKeyDefinition m_definition;
    HotKeyService::PressCallback m_onPress;
    std::shared_ptr<State> m_state = std::make_shared<State>();
    ClockTimer m_timer;
};

} // namespace kelvo
