/*
 * Makes four C++ enum holders known to QML under the module Pelko.Enums 1.0. QML can read their
 * enum values but cannot create objects of them. The registration has to run before any QML that
 * imports the module is loaded.
 */
#include <pelko-client/entity/Enums.h>

#include <QQmlEngine>

namespace pelko::client {

void registerEnumTypes()
{
    const char* const module = "Pelko.Enums";
    // The QML name differs from the C++ one: Screen is reached as ScreenEnum, and the others
    // follow the same pattern.
    qmlRegisterUncreatableMetaObject(Screen::staticMetaObject, module, 1, 0, "ScreenEnum", QString());
    qmlRegisterUncreatableMetaObject(ServerApplicationStatus::staticMetaObject, module, 1, 0,
                                     "ServerApplicationStatusEnum", QString());
    qmlRegisterUncreatableMetaObject(AmplifierRackSlotState::staticMetaObject, module, 1, 0,
                                     "AmplifierRackSlotStateEnum", QString());
    qmlRegisterUncreatableMetaObject(AmplifierRackSlotChannelGroupState::staticMetaObject, module, 1, 0,
                                     "AmplifierRackSlotChannelGroupStateEnum", QString());
}

} // namespace pelko::client
