#pragma once
// The supervision screen's state. It holds nothing: the screen reads the amplifier and
// channel details that the rack slots name; the state exists so the screen has one.

#include <pelko-client/entity/ProxyListModel.h>

namespace pelko::client {

class PELKO_CLIENT_EXPORT SupervisionScreenState : public quibel::client::Entity {
    Q_OBJECT
public:
    static const QString ALIAS;

    explicit SupervisionScreenState(const QUuid& id, QObject* parent = nullptr);
    ~SupervisionScreenState() override;
    PELKO_ENTITY_CREATE(SupervisionScreenState)

    PELKO_NO_LISTS
    PELKO_NO_CHILDREN
    virtual void reset();

Q_SIGNALS:
    void serverValueDelayTimeout();
};

class PELKO_CLIENT_EXPORT SupervisionScreenStateProxyListModel : public ProxyListModelOf<SupervisionScreenState> {
    Q_OBJECT
public:
    using ProxyListModelOf::ProxyListModelOf;
};

} // namespace pelko::client
