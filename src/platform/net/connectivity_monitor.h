#pragma once

#include "platform/net/connectivity.h"

#include <QObject>

#include <memory>

namespace kelvo {

// Watches which kinds of network connection the machine has.
class ConnectivityMonitor : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Reads the connectivity now. When it differs from the last known one, connectivityChanged
    // is emitted as well, so the change stream never skips what a check has seen.
    virtual Connectivity checkConnectivity() = 0;

    // The last connectivity read (at creation, by a check, or by the monitor's own watch).
    virtual Connectivity current() const = 0;

    // The platform's monitor, watching from creation until it is destroyed.
    static std::unique_ptr<ConnectivityMonitor> create(QObject *parent = nullptr);

signals:
    // Emitted on every change, as it is noticed; never for an unchanged value.
    void connectivityChanged(const kelvo::Connectivity &connectivity);
};

} // namespace kelvo
