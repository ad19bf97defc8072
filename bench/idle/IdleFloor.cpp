// Two Qt Quick windows showing a little text, then nothing: what an idle GUI process costs.

#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick 2.15
import QtQuick.Window 2.15
Item {
    Window { visible: true; width: 640; height: 480; title: "first"; Text { text: "first window" } }
    Window { visible: true; width: 640; height: 480; x: 660; title: "second"; Text { text: "second window" } }
}
)");
    return engine.rootObjects().isEmpty() ? 1 : app.exec();
}
