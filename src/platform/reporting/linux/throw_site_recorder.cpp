// Error reports show where an exception was thrown, not only where it was caught: this file
// defines the C++ runtime's throw entry point, records the stack of every throw of the process
// in a small ring, and hands over to the runtime's own entry point. It also defines the
// runtime's allocation of exception objects, so that a new exception at the address of an
// earlier, freed one (std::make_exception_ptr makes one without a throw) never inherits that
// one's stack.
//
// The library is linked ahead of the C++ runtime, so the dynamic linker binds every throw of
// the process to the definition below. If it ever is not (loaded later by dlopen), nothing
// breaks: throws go straight to the runtime and reports show the capture site instead.

#include "platform/reporting/linux/throw_site_recorder.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <typeinfo>

namespace kelvo::reporting {

namespace {

struct ThrowRecord
{
    const void *object = nullptr;
    std::uint64_t serial = 0; // 0: unused
    std::size_t depth = 0;
    void *frames[kThrowSiteDepth];
};

constexpr std::size_t kRecords = 64;

std::mutex s_mutex;
std::array<ThrowRecord, kRecords> s_records;
std::uint64_t s_serial = 0;
thread_local bool t_recording = false; // a throw while recording one is not recorded

// Keeps the stack of one throw; `frames` starts in the throw entry point itself.
void recordThrow(const void *object, void *const *frames, int captured)
{
    const std::size_t depth = captured > 1 ? std::size_t(captured - 1) : 0;
    const std::lock_guard lock(s_mutex);
    ThrowRecord &record = s_records[s_serial % kRecords];
    record.object = object;
    record.serial = ++s_serial;
    record.depth = depth < kThrowSiteDepth ? depth : kThrowSiteDepth;
    std::memcpy(record.frames, frames + 1, record.depth * sizeof(void *));
}

// A new exception object lives at `object`: records of earlier ones there are stale.
void forgetThrowsAt(const void *object)
{
    const std::lock_guard lock(s_mutex);
    for (ThrowRecord &record : s_records)
        if (record.object == object)
            record.serial = 0;
}

using ThrowEntry = void (*)(void *, std::type_info *, void (*)(void *));
using AllocateEntry = void *(*)(std::size_t);

ThrowEntry runtimeThrow()
{
    static const ThrowEntry entry = reinterpret_cast<ThrowEntry>(dlsym(RTLD_NEXT, "__cxa_throw"));
    return entry;
}

AllocateEntry runtimeAllocate()
{
    static const AllocateEntry entry = reinterpret_cast<AllocateEntry>(dlsym(RTLD_NEXT, "__cxa_allocate_exception"));
    return entry;
}

} // namespace

std::size_t recordedThrowSite(const void *object, void **frames, std::size_t capacity)
{
    const std::lock_guard lock(s_mutex);
    // The newest record of the object: an exception still alive cannot share its address with
    // a later throw, so an older record at the same address is of an earlier, freed exception.
    const ThrowRecord *newest = nullptr;
    for (const ThrowRecord &record : s_records)
        if (record.serial != 0 && record.object == object && (!newest || record.serial > newest->serial))
            newest = &record;
    if (!newest)
        return 0;
    const std::size_t count = newest->depth < capacity ? newest->depth : capacity;
    std::memcpy(frames, newest->frames, count * sizeof(void *));
    return count;
}

} // namespace kelvo::reporting

extern "C" void *__cxa_allocate_exception(std::size_t size) noexcept
{
    using namespace kelvo::reporting;
    const auto entry = runtimeAllocate();
    if (!entry)
        std::abort();
    void *object = entry(size);
    forgetThrowsAt(object);
    return object;
}

extern "C" [[noreturn]] void __cxa_throw(void *object, std::type_info *type, void (*destructor)(void *))
{
    using namespace kelvo::reporting;
    if (!t_recording) {
        t_recording = true;
        void *frames[kThrowSiteDepth + 1];
        const int captured = backtrace(frames, int(kThrowSiteDepth + 1));
        recordThrow(object, frames, captured);
        t_recording = false;
    }
    const auto entry = runtimeThrow();
    if (!entry)
        std::abort();
    entry(object, type, destructor);
    __builtin_unreachable();
}
