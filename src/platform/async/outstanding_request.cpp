#include "platform/async/outstanding_request.h"

#include <atomic>

namespace kelvo {

namespace {

// Atomic: a database call's marker may end on the thread that delivers its completion.
std::atomic<int> s_outstanding{0};

} // namespace

OutstandingRequest::OutstandingRequest()
{
    ++s_outstanding;
}

OutstandingRequest::~OutstandingRequest()
{
    --s_outstanding;
}

int OutstandingRequest::count()
{
    return s_outstanding.load();
}

} // namespace kelvo
