#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace kelvo {

// One platform service that the host registers for the application library.
struct PluginRegistration
{
    QString name;
    std::function<void()> registerPlugin;
};

// The platform services that exist on this platform, in registration order, for the main window.
QList<PluginRegistration> platformPlugins(QWidget *mainWindow);

// Runs each registration in order. Each is guarded by itself: a failure prints the plug-in's name
// and the error, and the next registration still runs. Returns the names that failed.
QStringList registerPlugins(const QList<PluginRegistration> &plugins);

// registerPlugins(platformPlugins(mainWindow)).
QStringList registerPlatformPlugins(QWidget *mainWindow);

} // namespace kelvo
