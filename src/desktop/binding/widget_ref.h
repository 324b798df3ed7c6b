#pragma once

#include "desktop/binding/frame_scheduler.h"
#include "platform/state/state.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <any>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <type_traits>
#include <vector>

namespace kelvo {

// Tells, after an await or in a late callback, whether the widget that started the work is
// still there. Copy it into the coroutine before the first co_await:
//   auto alive = m_ref.guard(); co_await ...; if (!alive) co_return;
class WidgetGuard
{
public:
    WidgetGuard() = default;
    explicit WidgetGuard(QObject *widget)
        : m_widget(widget)
    {
    }

    bool mounted() const { return !m_widget.isNull(); }
    explicit operator bool() const { return mounted(); }

private:
    QPointer<QObject> m_widget;
};

// How a widget uses state holders: the screen-side counterpart of Ref. A widget keeps one as
// its last member (so that it goes first, before the members its callbacks use):
//
//   class PatientHeader : public QWidget {
//   public:
//       explicit PatientHeader(QWidget *parent) : QWidget(parent), m_ref(this) {
//           ...make the child widgets...
//           m_ref.setBuild([this] { build(); });
//       }
//   private:
//       void build() {
//           const auto patient = m_ref.watch(patientProvider(m_ref.watch(selectedPatientIdProvider)));
//           m_name->setText(patient.valueOr(Patient::empty()).name());
//       }
//       PlainLabel *m_name;
//       WidgetRef m_ref;
//   };
//
// The scope is the one attached to the widget or its nearest ancestor (Scope::attachTo), so a
// nested page scope reaches every widget below the page; a widget moved under another scope
// follows it (its watches and listeners move, and it is built again).
//
// - build: the function set with setBuild() runs once the widget finds its scope (at once, or
//   when it is first polished or shown), and again in the next frame after a watched holder
//   changed (several changes in one turn give one build).
// - watch(h), during a build: the value, and the widget is built again when it changes. A
//   holder that the last build did not watch is no longer observed (an auto-dispose holder is
//   then disposed). Outside a build, watch is a plain read.
// - read(h): the value once; no rebuild follows its changes. notifier(h): a notifier's methods.
// - listen(h, callback): a callback on every change of h for as long as the widget lives;
//   register each listener once (in the constructor, not in the build).
// - effect(name, key, callback): after the frame of the build that declared it, when `key`
//   differs from the key of its last run (and after the first build). The callback may return
//   a cleanup function, run before the effect runs again and when the widget goes away.
// - afterFrame(callback), delay(ms, callback): later work that is dropped when the widget is gone.
//
// Everything runs on the UI thread. A frame is one queued event-loop turn: a test lets it run
// with QCoreApplication::processEvents().
class WidgetRef final : public QObject
{
    Q_OBJECT

public:
    explicit WidgetRef(QWidget *widget);
    ~WidgetRef() override;
    WidgetRef(const WidgetRef &) = delete;
    WidgetRef &operator=(const WidgetRef &) = delete;

    void setBuild(std::function<void()> build);

    template<typename V>
    V watch(const Holder<V> &holder)
    {
        Scope &in = scope();
        if (m_building) {
            const auto *identity = holder.definition().get();
            m_watchedInBuild.insert(identity);
            if (!m_watches.contains(identity)) {
                Subscription subscription = in.listen(holder, [this](const V &) { markNeedsBuild(); });
                m_watches.emplace(identity, Watch{holder.definition(), std::move(subscription)});
            }
        }
        return in.read(holder);
    }

    template<typename V>
    V read(const Holder<V> &holder)
    {
        return scope().read(holder);
    }

    template<typename N>
    N &notifier(const NotifierProvider<N> &holder)
    {
        return scope().notifier(holder);
    }

    // `callback` takes (const V *previous, const V &next) or (const V &next); with
    // `fireImmediately` it is called at once (and again, with the new scope's value, when the
    // widget moves to another scope).
    template<typename V, typename Callback>
    void listen(const Holder<V> &holder, Callback callback, bool fireImmediately = false)
    {
        auto adapted = detail::adaptListener<V>(std::move(callback));
        addListener([holder, adapted, fireImmediately](Scope &in) {
            return in.listen(holder, adapted, fireImmediately);
        });
    }

    // `key` is any value with ==; `callback` returns nothing or a cleanup function.
    template<typename Key, typename Callback>
    void effect(const QString &name, const Key &key, Callback callback)
    {
        EffectSlot &slot = m_effects[name];
        const Key *last = std::any_cast<Key>(&slot.key);
        if (last && *last == key)
            return;
        slot.key = key;
        if constexpr (std::is_void_v<std::invoke_result_t<Callback &>>) {
            slot.next = [callback = std::move(callback)]() mutable -> std::function<void()> {
                callback();
                return {};
            };
        } else {
            slot.next = [callback = std::move(callback)]() mutable -> std::function<void()> { return callback(); };
        }
        scheduleEffect(name);
    }

    // Runs `callback` after the current frame (after the builds of the next frame), if the
    // widget still lives then.
    void afterFrame(std::function<void()> callback);
    // Runs `callback` after `delay` on the Clock, if the widget still lives then.
    void delay(std::chrono::milliseconds delay, std::function<void()> callback);

    WidgetGuard guard() const { return WidgetGuard(m_widget); }
    QWidget *widget() const { return m_widget.data(); }

    // The widget's scope; throws std::logic_error when neither it nor an ancestor has one.
    Scope &scope();
    bool hasScope();

    // Builds the widget again in the next frame.
    void markNeedsBuild();
    bool isBuilding() const { return m_building; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class detail::FrameScheduler;

    struct Watch
    {
        detail::DefinitionPtr identity; // keeps the key below from being reused
        Subscription subscription;
    };
    struct Listener
    {
        std::function<Subscription(Scope &)> subscribe;
        Subscription active;
    };
    struct EffectSlot
    {
        std::any key;
        std::function<std::function<void()>()> next; // pending run, empty when none
        std::function<void()> cleanup;
    };

    bool bindToScope();
    void addListener(std::function<Subscription(Scope &)> subscribe);
    void runBuild();
    void scheduleEffect(const QString &name);
    void runEffect(const QString &name);

    QPointer<QWidget> m_widget;
    QPointer<Scope> m_scope;
    bool m_bound = false;
    std::function<void()> m_build;
    bool m_built = false;
    bool m_building = false;
    bool m_needsBuild = false;
    std::map<const detail::HolderDefinition *, Watch> m_watches;
    std::set<const detail::HolderDefinition *> m_watchedInBuild;
    std::vector<Listener> m_listeners;
    std::map<QString, EffectSlot> m_effects;
};

} // namespace kelvo
