#pragma once
// The plug-in of the QML module QuibelClient.FlyoutControl 1.0: the flyout layer and
// the state classes of the flyout library it reads.

#include <QQmlExtensionPlugin>

class QuibelClientFlyoutControlQmlExtensionPlugin : public QQmlExtensionPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QQmlExtensionInterface/1.0")
public:
    explicit QuibelClientFlyoutControlQmlExtensionPlugin(QObject* parent = nullptr);
    void registerTypes(const char* uri) override;
    void initializeEngine(QQmlEngine* engine, const char* uri) override;
};
