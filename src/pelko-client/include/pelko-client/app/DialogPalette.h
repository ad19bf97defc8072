#pragma once
// Qt's own dialogs (the file dialogs and the questions they ask) in the product's dark theme:
// the only widgets of the client, over screens drawn in the theme's grays.

#include <pelko-client/pelko-client_export.h>

#include <QPalette>

namespace pelko::client {

// The theme's grays and accent (QbTheme) as a widget palette.
PELKO_CLIENT_EXPORT QPalette dialogPalette();
// Makes it the palette of every widget; nothing where the client runs without widgets.
PELKO_CLIENT_EXPORT void useDialogPalette();

} // namespace pelko::client
