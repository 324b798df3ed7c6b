#pragma once

namespace kelvo {

// Marks one request of this process that awaits its reply, for as long as it lives: an HTTP
// request, or a call to the database that is not a live stream. Tests that drive a manual clock
// move it only while no request is outstanding, so that no delay passes while an answer is still
// on its way. Not copyable; hold it in a std::shared_ptr where a copyable owner is needed.
class OutstandingRequest
{
public:
    OutstandingRequest();
    ~OutstandingRequest();
    OutstandingRequest(const OutstandingRequest &) = delete;
    OutstandingRequest &operator=(const OutstandingRequest &) = delete;

    // How many are outstanding now.
    static int count();
};

} // namespace kelvo
