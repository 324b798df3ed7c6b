#pragma once

namespace kelvo::firestore {

// How `set` writes: replace the whole document (default) or merge the given fields into it.
class SetOptions
{
public:
    SetOptions() = default;
    static SetOptions merge()
    {
        SetOptions options;
        options.m_merge = true;
        return options;
    }
    bool isMerge() const { return m_merge; }

private:
    bool m_merge = false;
};

} // namespace kelvo::firestore
