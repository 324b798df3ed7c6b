/*
 * Turns a list of interface readings into the kinds of connection present, and names each kind.
 * connectivityOf marks each kind seen among the interfaces that count, then lists the marked kinds
 * in a fixed order, so the same interfaces always give an equal list whatever order they were read
 * in.
 */
#include "platform/net/connectivity.h"

namespace kelvo {

Connectivity connectivityOf(const QList<NetworkInterfaceState> &interfaces)
{
    // Indexed by the enum's value, which works because wifi, ethernet and other are its first
    // three values, 0 to 2.
    bool present[3] = {false, false, false}; // indexed by wifi, ethernet, other
    for (const NetworkInterfaceState &interface : interfaces) {
        const bool counts = interface.flags.testFlag(QNetworkInterface::IsUp)
            && interface.flags.testFlag(QNetworkInterface::IsRunning)
            && !interface.flags.testFlag(QNetworkInterface::IsLoopBack)
            && interface.type != QNetworkInterface::Loopback;
        // A down, stopped or loopback interface adds nothing, whatever its type.
        if (!counts)
            continue;
        switch (interface.type) {
        case QNetworkInterface::Wifi: // also Ieee80211
            present[int(ConnectivityKind::wifi)] = true;
            break;
        case QNetworkInterface::Ethernet:
            present[int(ConnectivityKind::ethernet)] = true;
            break;
        default:
            present[int(ConnectivityKind::other)] = true;
            break;
        }
    }
    Connectivity result;
    for (ConnectivityKind kind : {ConnectivityKind::wifi, ConnectivityKind::ethernet, ConnectivityKind::other}) {
        if (present[int(kind)])
            result.append(kind);
    }
    // With no counting interface the result is {none}, never an empty list: only "lo" up gives
    // {none}.
    if (result.isEmpty())
        result.append(ConnectivityKind::none);
    return result;
}

QString connectivityKindName(ConnectivityKind kind)
{
    switch (kind) {
    case ConnectivityKind::wifi: return QStringLiteral("wifi");
    case ConnectivityKind::ethernet: return QStringLiteral("ethernet");
    case ConnectivityKind::other: return QStringLiteral("other");
    case ConnectivityKind::none: return QStringLiteral("none");
    }
    return {};
}

} // namespace kelvo
