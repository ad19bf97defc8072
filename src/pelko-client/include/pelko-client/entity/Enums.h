#pragma once
// Enumerations shared by the client entities and the screens; QML reads them from the
// module "Pelko.Enums" 1.0 as ScreenEnum, ServerApplicationStatusEnum, ...

#include <pelko-client/pelko-client_export.h>

#include <QObject>

namespace pelko::client {

class PELKO_CLIENT_EXPORT Screen {
    Q_GADGET
public:
    enum Type {
        NONE = 0,
        RACK = 1,
        AMPLIFIER = 2,
        CONFIGGROUP = 3,
        CONFIGGROUPPEQ = 4,
        CONTROLGROUP = 5,
        OPERATE = 6,
        OPERATEPEQ = 7,
        SUPERVISION = 8,
    };
    Q_ENUM(Type)
};

class PELKO_CLIENT_EXPORT ServerApplicationStatus {
    Q_GADGET
public:
    enum Type { UNKNOWN = 0, UNLOADED = 1, LOADED = 2 };
    Q_ENUM(Type)
};

class PELKO_CLIENT_EXPORT AmplifierRackSlotState {
    Q_GADGET
public:
    enum Type { EMPTY = 0, TEMPLATE = 1, DEVICE = 2 };
    Q_ENUM(Type)
};

class PELKO_CLIENT_EXPORT AmplifierRackSlotChannelGroupState {
    Q_GADGET
public:
    enum Type { UNKNOWN = 0, UNAVAILABLE = 1, AVAILABLE = 2, SELECTED = 3 };
    Q_ENUM(Type)
};

// Registers the four holders as uncreatable types of "Pelko.Enums" 1.0.
PELKO_CLIENT_EXPORT void registerEnumTypes();

} // namespace pelko::client
