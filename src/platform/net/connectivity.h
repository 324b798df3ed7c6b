#pragma once

#include <QList>
#include <QNetworkInterface>
#include <QString>

namespace kelvo {

// A kind of network connection the machine has, or none at all.
enum class ConnectivityKind { wifi, ethernet, other, none };

// The kinds currently available, each at most once in the order wifi, ethernet, other;
// exactly {none} when there is no connection.
using Connectivity = QList<ConnectivityKind>;

// What a monitor reads of one network interface.
struct NetworkInterfaceState
{
    QString name;
    QNetworkInterface::InterfaceType type = QNetworkInterface::Unknown;
    QNetworkInterface::InterfaceFlags flags;
};

// An interface counts when it is up and running and not loopback: Wi-Fi as wifi, Ethernet as
// ethernet, anything else as other.
Connectivity connectivityOf(const QList<NetworkInterfaceState> &interfaces);

// "wifi", "ethernet", "other", "none".
QString connectivityKindName(ConnectivityKind kind);

} // namespace kelvo
