/*
 * Declares the entry point the QML engine loads: it calls registerTypes() to announce the types,
 * then initializeEngine() to extend that engine's import paths.
 */
#pragma once
// The plug-in of the QML module QuibelClient.BodeplotControl 1.0.

#include <QQmlExtensionPlugin>

class QuibelClientBodeplotControlQmlExtensionPlugin : public QQmlExtensionPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QQmlExtensionInterface/1.0")
public:
    explicit QuibelClientBodeplotControlQmlExtensionPlugin(QObject* parent = nullptr);
    void registerTypes(const char* uri) override;
    void initializeEngine(QQmlEngine* engine, const char* uri) override;
};
