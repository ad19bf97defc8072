#pragma once
// The names the control plug-in registers, in registration order.

#include <quibelclient-control/quibelclient-control_export.h>

#include <QUrl>

#include <vector>

namespace quibel::client {

struct ControlType {
    enum Kind { Plain, Singleton, Native };
    Kind kind;
    const char* name;
    // Plain and Singleton: the document below qrc:/qml/.
    const char* document;
    // Native: registers the class under name; null while the class is not built.
    void (*registerNative)(const char* uri, const char* name);
};

QUIBELCLIENT_CONTROL_EXPORT const std::vector<ControlType>& controlTypes();
// qrc:/qml/<document>; empty for native types.
QUIBELCLIENT_CONTROL_EXPORT QUrl controlTypeUrl(const ControlType& type);
// Whether the document is among the plug-in's resources, or the native class is built.
QUIBELCLIENT_CONTROL_EXPORT bool isControlTypeBuilt(const ControlType& type);
// Registers the names of controlTypes() under uri, version 1.0: every native name
// (one whose class is not built fails with a clear error) and every document that
// is built into the resources.
QUIBELCLIENT_CONTROL_EXPORT void registerControlTypes(const char* uri);

} // namespace quibel::client
