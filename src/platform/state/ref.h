#pragma once

#include "platform/async/subscription.h"
#include "platform/state/lifetime.h"

#include <QObject>

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace kelvo {

class Scope;
class Override;
class RefGuard;
template<typename V>
class Holder;
template<typename N>
class NotifierProvider;

namespace detail {
class HolderDefinition;
using DefinitionPtr = std::shared_ptr<const HolderDefinition>;
template<typename V>
class ValueElement;
struct Scheduler;
} // namespace detail

// A holder's live value in a scope, as its build function and its notifier see it: read,
// watch and listen to other holders, register dispose hooks, check that it is still mounted.
//
// watch() makes this holder depend on another: when that one changes, this one is built again
// (dispose hooks run first). read() takes the current value once. listen() calls back on
// every change of another holder until this holder is rebuilt or disposed.
class Ref : public std::enable_shared_from_this<Ref>
{
public:
    virtual ~Ref();
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;

    template<typename V>
    V watch(const Holder<V> &holder);
    template<typename V>
    V read(const Holder<V> &holder);
    // `callback` takes (const V *previous, const V &next) or (const V &next); with
    // `fireImmediately` it is called at once with previous == nullptr.
    template<typename V, typename Callback>
    void listen(const Holder<V> &holder, Callback callback, bool fireImmediately = false);
    template<typename N>
    N &notifier(const NotifierProvider<N> &holder);
    // Marks another holder's value stale: it is built again at its next use (at once when
    // something listens to it).
    template<typename V>
    void invalidate(const Holder<V> &holder);
    void invalidateSelf();

    // Runs before the next rebuild and at disposal (each hook once).
    void onDispose(std::function<void()> hook);
    // Declares, inside a build, whose data the value is (e.g. the signed-in physician's uid).
    // When a build declares another owner than the build before it, the value starts afresh:
    // an asynchronous value does not keep the previous owner's value while it loads, nor after
    // an error. True when the owner changed (never at the first build).
    bool ownedBy(const QString &owner);
    // False once the value has been disposed.
    bool mounted() const { return !m_disposed; }
    // An object that lives until the value is disposed: use it as the context of timers and
    // connections so that they end with the value.
    QObject *context();
    // Keeps this object alive across an await and tells whether it is still mounted.
    RefGuard guard();

protected:
    Ref(Scope &scope, detail::DefinitionPtr identity, detail::DefinitionPtr definition);

    const detail::DefinitionPtr &definition() const { return m_definition; }
    bool isBuilding() const { return m_building; }
    // Kept until the next rebuild or the disposal (e.g. the subscription to a built stream).
    void keepUntilRebuild(Subscription subscription);

    // Builds the value; true when it differs from the previous one (never on the first build).
    virtual bool performBuild() = 0;
    // A build declared another owner (ownedBy): drop what belongs to the previous one.
    virtual void ownerChanged() {}
    // The C++ type of the value, for messages.
    virtual QString valueTypeName() const = 0;
    // Tells dependents and listeners about the change found by performBuild().
    virtual void publishBuiltChange() = 0;

    void ensureFresh();
    void markDependentsDirty();
    void observerAdded();
    void observerRemoved();
    static void flushIfIdle();
    // Runs `notification` (a value's listener calls) now, or once the builds under way have
    // ended: a listener runs application code, which may read the holder whose build is reading
    // this value, half built.
    static void notifyOutsideBuilds(std::function<void()> notification);

private:
    friend class Scope;
    friend struct detail::Scheduler;
    enum class Freshness { Clean, Check, Dirty };

    Ref &resolve(const detail::DefinitionPtr &definition);
    void addDependency(Ref &dependency);
    void rebuild();
    void mark(Freshness freshness);
    void runDisposeHooks();
    void releaseDependencies(std::vector<std::shared_ptr<Ref>> dependencies);
    void scheduleDisposalCheck();
    bool isObserved() const { return m_observers > 0 || !m_dependents.empty(); }
    Lifetime lifetime() const;
    void dispose();
    Ref *existing(const detail::DefinitionPtr &definition);

    Scope *m_scope;
    detail::DefinitionPtr m_identity;   // what the holder is
    detail::DefinitionPtr m_definition; // how it is built here (the holder's own, or an override)
    Freshness m_freshness = Freshness::Dirty;
    bool m_built = false;
    bool m_building = false;
    bool m_disposed = false;
    int m_observers = 0;
    std::vector<std::shared_ptr<Ref>> m_dependencies;
    std::unordered_set<Ref *> m_dependents;
    std::vector<std::function<void()>> m_disposeHooks;
    std::vector<Subscription> m_buildSubscriptions;
    std::unique_ptr<QObject> m_context;
    std::optional<QString> m_owner;
};

// Holds a holder's value object alive (not observed) across an await; mounted() tells whether
// the value is still in use, so that late results can be dropped.
class RefGuard
{
public:
    RefGuard() = default;
    explicit RefGuard(std::shared_ptr<Ref> ref)
        : m_ref(std::move(ref))
    {
    }

    bool mounted() const { return m_ref && m_ref->mounted(); }
    explicit operator bool() const { return mounted(); }

private:
    std::shared_ptr<Ref> m_ref;
};

} // namespace kelvo
