/*
 * Resolves the process-wide messenger: the one installed through setInstance if any, else a shared
 * in-process messenger.
 */
#include "platform/channel/binary_messenger.h"

#include "platform/channel/in_process_binary_messenger.h"

namespace kelvo {

namespace {
InProcessBinaryMessenger &inProcessMessenger()
{
    // Constructed on first call and kept for the rest of the process.
    static InProcessBinaryMessenger messenger;
    return messenger;
}
BinaryMessenger *s_messenger = nullptr;
} // namespace

BinaryMessenger &BinaryMessenger::instance()
{
    return s_messenger ? *s_messenger : inProcessMessenger();
}

void BinaryMessenger::setInstance(BinaryMessenger *messenger)
{
    s_messenger = messenger;
}

} // namespace kelvo
