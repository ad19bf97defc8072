/*
 * Holds the model name of one amplifier type as a read-only property backed by a single holder,
 * and adds a proxy list model over such entities.
 */
#pragma once
// The client's copy of one amplifier type the server offers for the rack.

#include <pelko-client/entity/ProxyListModel.h>

namespace pelko::client {

class PELKO_CLIENT_EXPORT AmplifierType : public quibel::client::Entity {
    Q_OBJECT
    Q_PROPERTY(QString model READ model NOTIFY modelChanged)
public:
    explicit AmplifierType(const QUuid& id, QObject* parent = nullptr);
    ~AmplifierType() override;
    PELKO_ENTITY_CREATE(AmplifierType)

    PELKO_PLAIN_VALUE(QString, model, Model)

    PELKO_NO_LISTS
    PELKO_NO_CHILDREN
    virtual void reset();

Q_SIGNALS:
    void modelChanged(const QString& model);
    void serverValueDelayTimeout();

private:
    PlainValue<AmplifierType, QString> m_model{this, &AmplifierType::modelChanged};
};

// The inherited constructors are enough here, as the class adds only its meta-object.
class PELKO_CLIENT_EXPORT AmplifierTypeProxyListModel : public ProxyListModelOf<AmplifierType> {
    Q_OBJECT
public:
    using ProxyListModelOf::ProxyListModelOf;
};

} // namespace pelko::client
