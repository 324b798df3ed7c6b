#pragma once

#include "core/models/user_model.h"
#include "core/providers/current_uid_provider.h"
#include "core/providers/profile_writer.h"
#include "core/providers/user_stream_provider.h"
#include "platform/async/one_shot_event.h"
#include "platform/state/state.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <stdexcept>
#include <vector>

namespace kelvo {

namespace detail {

// Coroutines waiting for the first profile value.
class ProfileWaiters
{
public:
    // Resumes at the next release(), on a later event-loop turn.
    QCoro::Task<> next();
    // Wakes every waiter on the next event-loop turn (never inside a build).
    void release();

private:
    std::vector<std::shared_ptr<OneShotEvent>> m_waiters;
};

} // namespace detail

// A holder derived from the signed-in physician's live profile (userStreamProvider), rebuilt at
// every change of the profile document and of the physician. It takes its value from the
// current profile at once; while the same physician's profile (re)loads without a value it
// keeps the value it had, so a reload never shows the defaults in place of the physician's own
// settings. Before any profile value of the signed-in physician has arrived (after a change of
// physician too), or after the profile stream failed without one, it holds fallback().
template<typename T>
class ProfileNotifier : public Notifier<T>
{
public:
    T build(Ref &ref) final
    {
        const std::optional<QString> uid = ref.watch(currentUidProvider);
        const bool anotherPhysician = ref.ownedBy(uid.value_or(QString()));
        const AsyncValue<UserModel> profile = ref.watch(userStreamProvider);
        // Waiters check again on every rebuild and at disposal.
        ref.onDispose([this] { m_waiters.release(); });
        if (const UserModel *user = profile.valueOrNull()) {
            m_waiters.release();
            m_built = true;
            return fromProfile(*user);
        }
        if (m_built && !anotherPhysician)
            return this->state();
        m_built = true;
        return fallback();
    }

protected:
    virtual T fromProfile(const UserModel &user) const = 0;
    virtual T fallback() const = 0;

    // The current profile, or the first one when none has arrived yet, of the physician signed in
    // when it was asked for. Fails with the profile stream's error when it failed without a
    // value, and when another physician signs in meanwhile (their profile is not the one meant).
    QCoro::Task<UserModel> currentProfile()
    {
        auto guard = this->guard();
        const std::optional<QString> asked = this->ref().read(currentUidProvider);
        for (;;) {
            if (!this->mounted())
                throw std::runtime_error("the profile holder was disposed");
            if (this->ref().read(currentUidProvider) != asked)
                throw std::runtime_error("the signed-in physician changed: the profile was not changed");
            const AsyncValue<UserModel> profile = this->ref().read(userStreamProvider);
            if (const UserModel *user = profile.valueOrNull())
                co_return *user;
            if (profile.hasError())
                profile.error().rethrow();
            co_await m_waiters.next();
        }
    }

    // Merges `data` into the document of `user`; refuses (ProfileWriteRefused, nothing written)
    // when `user` is not a signed-in physician.
    QCoro::Task<> writeProfile(UserModel user, firestore::Map data)
    {
        if (!isUsableUid(user.uid()))
            throw ProfileWriteRefused();
        const ProfileWriter writer = this->ref().read(profileWriterProvider);
        co_await writer(user.uid(), std::move(data));
    }

    // writeProfile for the current profile.
    QCoro::Task<> writeCurrentProfile(firestore::Map data)
    {
        auto guard = this->guard();
        const UserModel user = co_await currentProfile();
        co_await writeProfile(user, std::move(data));
    }

private:
    detail::ProfileWaiters m_waiters;
    bool m_built = false;
};

} // namespace kelvo
