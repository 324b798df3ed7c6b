#pragma once

#include <google/firestore/v1/firestore.pb.h>
#include <grpcpp/support/status.h>

#include <functional>
#include <memory>

namespace kelvo::firestore::detail {

namespace v1 = google::firestore::v1;

// One Listen stream as the watch stream sees it: requests go out in the order written, and the
// handler hears, on the UI thread, that the stream is open, each response, and once at last how
// it ended. The handler is never called from inside the factory, write() or cancel(), and not at
// all after cancel(). GrpcListenCall is the real one; tests drive a fake.
class ListenCall
{
public:
    struct Handler
    {
        std::function<void()> onOpen;
        std::function<void(const v1::ListenResponse &)> onMessage;
        std::function<void(const grpc::Status &)> onClosed;
    };

    virtual ~ListenCall() = default;

    // Queued until the stream is open.
    virtual void write(const v1::ListenRequest &request) = 0;
    virtual void cancel() = 0;
};

// Opens a Listen stream for `handler`; `freshToken` asks the token source for a new token first
// (the last one was refused).
using ListenCallFactory = std::function<std::shared_ptr<ListenCall>(ListenCall::Handler handler, bool freshToken)>;

} // namespace kelvo::firestore::detail
