#pragma once

#include "platform/state/state.h"

#include <QPoint>

#include <optional>

namespace kelvo {

// Where the compact panel was last moved to (its top-left corner, logical pixels), or none.
// Kept in memory only: every run starts without a position.
class Position final : public Notifier<std::optional<QPoint>>
{
public:
    std::optional<QPoint> build(Ref &) override { return std::nullopt; }
    void set(QPoint position) { setState(position); }
};

// Where the large window was last moved to, or none; memory only, like Position. The compact
// panel's restore gesture and the opening of the unassigned-task resolver read it.
class LargePosition final : public Notifier<std::optional<QPoint>>
{
public:
    std::optional<QPoint> build(Ref &) override { return std::nullopt; }
    void set(QPoint position) { setState(position); }
};

inline const auto positionProvider = NotifierProvider<Position>::keepAlive();
inline const auto largePositionProvider = NotifierProvider<LargePosition>::keepAlive();

} // namespace kelvo
