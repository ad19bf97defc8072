/*
 * Provides the data behind one tile, with a list model type for a row of such tiles. The tile's
 * own values sit in plain holders that each raise their own signal, while vU and relativeFader are
 * child entities with properties of their own. Both children follow the tile into and out of the
 * entity context. It has fewer parts than OperatePeqScreenState, with no equaliser or delay child:
 * here the three active flags are all that tells of those blocks.
 */
#pragma once
// One control-group tile of the operate screen: the group shown, its label and colour, how
// many channels it has, which blocks are on, and its level meter and group fader.

#include <pelko-client/entity/RelativeFader.h>
#include <pelko-client/entity/VU.h>

namespace pelko::client {

class PELKO_CLIENT_EXPORT OperateScreenGroup : public quibel::client::Entity {
    Q_OBJECT
    Q_PROPERTY(QUuid controlGroupServerId READ controlGroupServerId NOTIFY controlGroupServerIdChanged)
    Q_PROPERTY(bool isControlGroupServerIdConfirmPending READ isControlGroupServerIdConfirmPending NOTIFY controlGroupServerIdChanged)
    Q_PROPERTY(bool show READ show NOTIFY showChanged)
    Q_PROPERTY(int index READ index NOTIFY indexChanged)
    Q_PROPERTY(QString label READ label NOTIFY labelChanged)
    Q_PROPERTY(QString colorKey READ colorKey NOTIFY colorKeyChanged)
    Q_PROPERTY(int channelCount READ channelCount NOTIFY channelCountChanged)
    Q_PROPERTY(QStringList channelIds READ channelIds NOTIFY channelIdsChanged)
    Q_PROPERTY(bool peqActive READ peqActive NOTIFY peqActiveChanged)
    Q_PROPERTY(bool geqActive READ geqActive NOTIFY geqActiveChanged)
    Q_PROPERTY(bool delayActive READ delayActive NOTIFY delayActiveChanged)
    Q_PROPERTY(pelko::client::VU* vU READ vU NOTIFY vUChanged)
    Q_PROPERTY(pelko::client::RelativeFader* relativeFader READ relativeFader NOTIFY relativeFaderChanged)
public:
    // The id names this tile as an entity; the control group it shows is a separate id, set later,
    // so a tile can be given another group without being replaced.
    explicit OperateScreenGroup(const QUuid& id, QObject* parent = nullptr);
    ~OperateScreenGroup() override;
    PELKO_ENTITY_CREATE(OperateScreenGroup)

    PELKO_SERVER_ID(controlGroup, ControlGroup)
    PELKO_PLAIN_VALUE(bool, show, Show)
    PELKO_PLAIN_VALUE(int, index, Index)
    PELKO_PLAIN_VALUE(QString, label, Label)
    PELKO_PLAIN_VALUE(QString, colorKey, ColorKey)
    PELKO_PLAIN_VALUE(int, channelCount, ChannelCount)
    // The server ids of its channels, as QML shows a uuid: the strip finds their amplifiers.
    PELKO_PLAIN_VALUE(QStringList, channelIds, ChannelIds)
    PELKO_PLAIN_VALUE(bool, peqActive, PeqActive)
    PELKO_PLAIN_VALUE(bool, geqActive, GeqActive)
    PELKO_PLAIN_VALUE(bool, delayActive, DelayActive)
    PELKO_OWNED_CHILD(VU, vU, VU)
    PELKO_OWNED_CHILD(RelativeFader, relativeFader, RelativeFader)

    PELKO_NO_LISTS
    void attachChildren(quibel::client::EntityContext* context) override;
    // Has to cover the same children as attachChildren, the vU and the relativeFader, so that
    // neither stays behind in the context when the tile leaves it.
    void detachChildren(quibel::client::EntityContext* context) override;
    // Resets the meter and the fader first; clears the group id silently.
    virtual void reset();

Q_SIGNALS:
    // Not a sign of a reset, since reset clears the id without raising it. Code that keeps a copy
    // of the id must refresh it by other means after a reset; a QML binding on the id likewise
    // keeps its old value until the next signal.
    void controlGroupServerIdChanged(const QUuid& controlGroupServerId);
    void showChanged(bool show);
    void indexChanged(int index);
    void labelChanged(const QString& label);
    void colorKeyChanged(const QString& colorKey);
    void channelCountChanged(int channelCount);
    void channelIdsChanged(const QStringList& channelIds);
    void peqActiveChanged(bool peqActive);
    void geqActiveChanged(bool geqActive);
    void delayActiveChanged(bool delayActive);
    void vUChanged();
    void relativeFaderChanged();
    void serverValueDelayTimeout();

private:
    using Self = OperateScreenGroup;
    // A ServerId and not a plain uuid, which gives the tile its confirm-pending state next to the
    // id; both are announced by the one signal.
    ServerId<Self> m_controlGroupServerId{this, &Self::controlGroupServerIdChanged};
    PlainValue<Self, bool> m_show{this, &Self::showChanged};
    PlainValue<Self, int> m_index{this, &Self::indexChanged};
    PlainValue<Self, QString> m_label{this, &Self::labelChanged};
    PlainValue<Self, QString> m_colorKey{this, &Self::colorKeyChanged};
    // Stored apart from the list of ids and not derived from it. Whoever fills the tile sets both:
    // for a group of three channels, the count 3 and three strings. As the signals are separate, a
    // binding that reads both may briefly see the new count with the old list.
    PlainValue<Self, int> m_channelCount{this, &Self::channelCountChanged};
    // Strings and not QUuid values, so QML can compare them directly with other uuid texts; they
    // match only if both sides are written in the same form.
    PlainValue<Self, QStringList> m_channelIds{this, &Self::channelIdsChanged};
    PlainValue<Self, bool> m_peqActive{this, &Self::peqActiveChanged};
    PlainValue<Self, bool> m_geqActive{this, &Self::geqActiveChanged};
    PlainValue<Self, bool> m_delayActive{this, &Self::delayActiveChanged};
    // The holder is given the signal that announces a change of the child itself. Changes inside
    // the child are announced by the child's own signals, not by vUChanged.
    OwnedChild<Self, VU> m_vU{this, &Self::vUChanged};
    OwnedChild<Self, RelativeFader> m_relativeFader{this, &Self::relativeFaderChanged};
};

// The concrete type for lists of tiles, needed because the template base cannot carry Q_OBJECT
// itself.
class PELKO_CLIENT_EXPORT OperateScreenGroupProxyListModel : public ProxyListModelOf<OperateScreenGroup> {
    Q_OBJECT
public:
    using ProxyListModelOf::ProxyListModelOf;
};

} // namespace pelko::client
