/*
 * Assembles HotKeyPorts from the platform's service factories, plus lambdas that reach storage
 * through the given Ref each time they are called.
 */
#include "desktop/hot_keys/hot_key_ports.h"

#include "core/providers/storage_repository_provider.h"

#include <QGuiApplication>

namespace kelvo {

HotKeyPorts makeHotKeyPorts(Ref &ref)
{
    // The lambdas keep a pointer to the Ref, which must outlive the ports; each call reads the
    // repository anew.
    Ref *scope = &ref;
    HotKeyPorts ports;
    ports.hotKeys = createHotKeyService();
    ports.clipboard = createClipboardWriter();
    ports.keys = createKeySynthesizer();
    ports.patientRecord = [scope](const QString &patientId) {
        return scope->read(storageRepositoryProvider)->getPatientDataStream(patientId);
    };
    ports.completePatient = [scope](QString patientId) {
        return scope->read(storageRepositoryProvider)->completePatient(std::move(patientId));
    };
    // True whenever any window of this application has the focus.
    ports.ownWindowHasFocus = [] { return QGuiApplication::focusWindow() != nullptr; };
    return ports;
}

} // namespace kelvo
