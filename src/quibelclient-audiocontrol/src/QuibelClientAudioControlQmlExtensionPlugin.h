#pragma once
// The plug-in of the QML module QuibelClient.AudioControl 1.0: the state buttons.

#include <QQmlExtensionPlugin>

class QuibelClientAudioControlQmlExtensionPlugin : public QQmlExtensionPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QQmlExtensionInterface/1.0")
public:
    explicit QuibelClientAudioControlQmlExtensionPlugin(QObject* parent = nullptr);
    void registerTypes(const char* uri) override;
    void initializeEngine(QQmlEngine* engine, const char* uri) override;
};
