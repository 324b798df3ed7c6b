#pragma once

#include "platform/state/holder.h"

#include <map>

namespace kelvo {

// Holders of kind H, one per key: family(key) gives the same holder for equal keys (so they
// share one value), as long as that holder is in use. Arg needs operator<.
//
//   inline const auto patientProvider = Family<StreamProvider<Patient>, QString>::autoDispose(
//       [](Ref &ref, const QString &id) { return ...; });
//   scope.read(patientProvider(id));
template<typename H, typename Arg>
class Family
{
public:
    using Build = std::function<typename H::BuildResult(Ref &, const Arg &)>;

    static Family keepAlive(Build build) { return Family(Lifetime::KeepAlive, std::move(build)); }
    static Family autoDispose(Build build) { return Family(Lifetime::AutoDispose, std::move(build)); }

    H operator()(const Arg &arg) const
    {
        auto &members = m_shared->members;
        const auto found = members.find(arg);
        if (found != members.end()) {
            if (detail::DefinitionPtr definition = found->second.lock())
                return H(std::move(definition));
        }
        std::erase_if(members, [](const auto &member) { return member.second.expired(); });
        H member(m_shared->lifetime, [shared = m_shared, arg](Ref &ref) { return shared->build(ref, arg); });
        members[arg] = member.definition();
        return member;
    }

private:
    struct Shared
    {
        Lifetime lifetime;
        Build build;
        std::map<Arg, std::weak_ptr<const detail::HolderDefinition>> members;
    };

    Family(Lifetime lifetime, Build build)
        : m_shared(std::make_shared<Shared>(Shared{lifetime, std::move(build), {}}))
    {
    }

    std::shared_ptr<Shared> m_shared;
};

} // namespace kelvo
