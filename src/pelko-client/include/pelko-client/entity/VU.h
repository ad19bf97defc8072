/*
 * Gives QML a read-only view of one meter: none of the properties has a WRITE accessor, so values
 * are changed from C++ through the generated accessors. Each level and clip value sits in a holder
 * that is given the entity and a signal, and the matching property names that same signal as its
 * NOTIFY. The server id says which meter on the server is shown and may still be waiting for
 * confirmation. The list model at the end offers such entities as rows.
 */
#pragma once
// The client's copy of one level meter: input and output level with their clip indications.
// The minimum and maximum values are nobody's to write; the level update falls back on the
// minimum when the server reports no level.

#include <pelko-client/entity/ProxyListModel.h>

namespace pelko::client {

class PELKO_CLIENT_EXPORT VU : public quibel::client::Entity {
    Q_OBJECT
    Q_PROPERTY(QUuid vuServerId READ vuServerId NOTIFY vuServerIdChanged)
    Q_PROPERTY(bool isVuServerIdConfirmPending READ isVuServerIdConfirmPending NOTIFY vuServerIdChanged)
    Q_PROPERTY(double input READ input NOTIFY inputChanged)
    Q_PROPERTY(double inputMin READ inputMin NOTIFY inputMinChanged)
    Q_PROPERTY(double inputMax READ inputMax NOTIFY inputMaxChanged)
    Q_PROPERTY(bool inputClip READ inputClip NOTIFY inputClipChanged)
    Q_PROPERTY(double output READ output NOTIFY outputChanged)
    Q_PROPERTY(double outputMin READ outputMin NOTIFY outputMinChanged)
    Q_PROPERTY(double outputMax READ outputMax NOTIFY outputMaxChanged)
    Q_PROPERTY(bool outputClip READ outputClip NOTIFY outputClipChanged)
public:
    // Starting value of the six level holders below, so a meter that has had no update yet stands
    // at -80.0 and not at 0.0, which would read as a far higher level.
    static constexpr double LevelFloor = -80.0;

    explicit VU(const QUuid& id, QObject* parent = nullptr);
    ~VU() override;
    PELKO_ENTITY_CREATE(VU)

    PELKO_SERVER_ID(vu, Vu)
    PELKO_PLAIN_VALUE(double, input, Input)
    PELKO_PLAIN_VALUE(double, inputMin, InputMin)
    PELKO_PLAIN_VALUE(double, inputMax, InputMax)
    PELKO_PLAIN_VALUE(bool, inputClip, InputClip)
    PELKO_PLAIN_VALUE(double, output, Output)
    PELKO_PLAIN_VALUE(double, outputMin, OutputMin)
    PELKO_PLAIN_VALUE(double, outputMax, OutputMax)
    PELKO_PLAIN_VALUE(bool, outputClip, OutputClip)

    PELKO_NO_LISTS
    PELKO_NO_CHILDREN
    // Clears the meter id silently and leaves the minimum and maximum values alone.
    virtual void reset();

Q_SIGNALS:
    // Also the NOTIFY of isVuServerIdConfirmPending: a binding on the pending flag is evaluated
    // again only when this signal is emitted.
    void vuServerIdChanged(const QUuid& vuServerId);
    void inputChanged(double input);
    void inputMinChanged(double inputMin);
    void inputMaxChanged(double inputMax);
    void inputClipChanged(bool inputClip);
    void outputChanged(double output);
    void outputMinChanged(double outputMin);
    void outputMaxChanged(double outputMax);
    void outputClipChanged(bool outputClip);
    void serverValueDelayTimeout();

private:
    using Self = VU;
    // The holders are members, so they are destroyed before the QObject base and their pointer to
    // the entity does not outlive it.
    ServerId<Self> m_vuServerId{this, &Self::vuServerIdChanged};
    PlainValue<Self, double> m_input{this, &Self::inputChanged, LevelFloor};
    PlainValue<Self, double> m_inputMin{this, &Self::inputMinChanged, LevelFloor};
    PlainValue<Self, double> m_inputMax{this, &Self::inputMaxChanged, LevelFloor};
    PlainValue<Self, bool> m_inputClip{this, &Self::inputClipChanged};
    PlainValue<Self, double> m_output{this, &Self::outputChanged, LevelFloor};
    PlainValue<Self, double> m_outputMin{this, &Self::outputMinChanged, LevelFloor};
    PlainValue<Self, double> m_outputMax{this, &Self::outputMaxChanged, LevelFloor};
    PlainValue<Self, bool> m_outputClip{this, &Self::outputClipChanged};
};

// A class of its own because Q_OBJECT does not work in a class template; the constructors are
// inherited unchanged.
class PELKO_CLIENT_EXPORT VUProxyListModel : public ProxyListModelOf<VU> {
    Q_OBJECT
public:
    using ProxyListModelOf::ProxyListModelOf;
};

} // namespace pelko::client
