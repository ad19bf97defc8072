pragma Singleton
import QtQuick 2.9
// The style type comes from this folder: a singleton that imported its own module
// would depend on itself.

QtObject {
    readonly property QbSelectionRectStyle defaultStyle: QbSelectionRectStyle {}
}
