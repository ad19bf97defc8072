/*
 * Builds a dark palette from fixed greys and one blue accent, and installs it application-wide
 * when a widget application exists.
 */
#include <pelko-client/app/DialogPalette.h>

#include <QApplication>
#include <QColor>

namespace pelko::client {

QPalette dialogPalette()
{
    // QbTheme's gray01 (lightest) to gray09 (darkest) and its first accent.
    const QColor gray01(0xef, 0xef, 0xef), gray02(0xa0, 0xa0, 0xa0), gray03(0x64, 0x64, 0x64);
    const QColor gray04(0x5a, 0x5a, 0x5a), gray05(0x50, 0x50, 0x50), gray06(0x3c, 0x3c, 0x3c);
    const QColor gray07(0x32, 0x32, 0x32), gray08(0x28, 0x28, 0x28), gray09(0x19, 0x19, 0x19);
    const QColor accent(0x08, 0x5c, 0xb9);

    QPalette palette;
    palette.setColor(QPalette::Window, gray08);
    palette.setColor(QPalette::WindowText, gray01);
    palette.setColor(QPalette::Base, gray09);
    palette.setColor(QPalette::AlternateBase, gray07);
    palette.setColor(QPalette::Text, gray01);
    palette.setColor(QPalette::PlaceholderText, gray02);
    palette.setColor(QPalette::Button, gray06);
    palette.setColor(QPalette::ButtonText, gray01);
    palette.setColor(QPalette::BrightText, Qt::white);
    // The bevel shades fall from light to dark around the button's 0x3c: Light 0x5a, Midlight
    // 0x50, Mid 0x32, Dark 0x19, then black for Shadow.
    palette.setColor(QPalette::Light, gray04);
    palette.setColor(QPalette::Midlight, gray05);
    palette.setColor(QPalette::Mid, gray07);
    palette.setColor(QPalette::Dark, gray09);
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, gray01);
    palette.setColor(QPalette::Link, gray01);
    palette.setColor(QPalette::LinkVisited, gray02);
    palette.setColor(QPalette::ToolTipBase, gray06);
    palette.setColor(QPalette::ToolTipText, gray01);
    // The calls above set a role for all colour groups, so the disabled colours must come after
    // them or they would be overwritten.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        palette.setColor(QPalette::Disabled, role, gray03);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, gray05);
    return palette;
}

void useDialogPalette()
{
    // The cast gives null both when no application object exists yet and when it is not a
    // QApplication. Nothing is set then, so the call has to follow the QApplication's
    // construction.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setPalette(dialogPalette());
}

} // namespace pelko::client
