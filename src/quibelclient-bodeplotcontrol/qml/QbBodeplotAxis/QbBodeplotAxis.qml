import QtQuick 2.9
import QuibelClient.Control 1.0
import QuibelClient.BodeplotControl 1.0

QbBodeplotAxisTemplate {
    id: root
    style: QbBodeplotAxisStyle {}
}
