import QtQuick 2.9
import QuibelClient.BodeplotControl 1.0

QbBodeplotFilterPointStyle {
    color: theme.accentColor2
}
