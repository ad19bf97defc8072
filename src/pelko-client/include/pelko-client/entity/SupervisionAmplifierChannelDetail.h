/*
 * Collects values from several server objects into one entity, so that a channel's display can
 * bind to a single object. Six server ids, each with a pending state, name the sources, and plain
 * values beside them hold what is displayed. Every value has its own signal and none is computed
 * from another here, so code that updates several of them produces several signals. Nothing is
 * held against server reports, as this entity has no delayed values.
 */
#pragma once
// What the supervision screen shows of one amplifier channel: levels, load, routing, speaker
// setting, equaliser and delay activity, fader, and the error and limit flags. A rack slot
// names it by uuid. Of its server ids only the meter's and the error flags' are ever
// confirmed; the others stay pending once requested.

#include <pelko-client/entity/ProxyListModel.h>

namespace pelko::client {

class PELKO_CLIENT_EXPORT SupervisionAmplifierChannelDetail : public quibel::client::Entity {
    Q_OBJECT
    Q_PROPERTY(QUuid vuServerId READ vuServerId NOTIFY vuServerIdChanged)
    Q_PROPERTY(bool isVuServerIdConfirmPending READ isVuServerIdConfirmPending NOTIFY vuServerIdChanged)
    Q_PROPERTY(double inputVU READ inputVU NOTIFY inputVUChanged)
    Q_PROPERTY(double outputVU READ outputVU NOTIFY outputVUChanged)
    Q_PROPERTY(double impedance READ impedance NOTIFY impedanceChanged)
    Q_PROPERTY(bool impedanceValid READ impedanceValid NOTIFY impedanceValidChanged)
    Q_PROPERTY(QUuid amplifierChannelServerId READ amplifierChannelServerId NOTIFY amplifierChannelServerIdChanged)
    Q_PROPERTY(QString inputRouting READ inputRouting NOTIFY inputRoutingChanged)
    Q_PROPERTY(QString speakerSettingName READ speakerSettingName NOTIFY speakerSettingNameChanged)
    Q_PROPERTY(QUuid peqBankServerId READ peqBankServerId NOTIFY peqBankServerIdChanged)
    Q_PROPERTY(bool isPeqBankServerIdConfirmPending READ isPeqBankServerIdConfirmPending NOTIFY peqBankServerIdChanged)
    Q_PROPERTY(bool peqActive READ peqActive NOTIFY peqActiveChanged)
    Q_PROPERTY(QUuid geqBankServerId READ geqBankServerId NOTIFY geqBankServerIdChanged)
    Q_PROPERTY(bool isGeqBankServerIdConfirmPending READ isGeqBankServerIdConfirmPending NOTIFY geqBankServerIdChanged)
    Q_PROPERTY(bool geqActive READ geqActive NOTIFY geqActiveChanged)
    Q_PROPERTY(QUuid delayServerId READ delayServerId NOTIFY delayServerIdChanged)
    Q_PROPERTY(bool isDelayServerIdConfirmPending READ isDelayServerIdConfirmPending NOTIFY delayServerIdChanged)
    Q_PROPERTY(bool delayActive READ delayActive NOTIFY delayActiveChanged)
    Q_PROPERTY(QUuid relativeFaderServerId READ relativeFaderServerId NOTIFY relativeFaderServerIdChanged)
    Q_PROPERTY(bool isRelativeFaderServerIdConfirmPending READ isRelativeFaderServerIdConfirmPending NOTIFY relativeFaderServerIdChanged)
    Q_PROPERTY(double gain READ gain NOTIFY gainChanged)
    Q_PROPERTY(bool mute READ mute NOTIFY muteChanged)
    Q_PROPERTY(QUuid amplifierChannelErrorFlagsServerId READ amplifierChannelErrorFlagsServerId NOTIFY amplifierChannelErrorFlagsServerIdChanged)
    Q_PROPERTY(bool isAmplifierChannelErrorFlagsServerIdConfirmPending READ isAmplifierChannelErrorFlagsServerIdConfirmPending NOTIFY amplifierChannelErrorFlagsServerIdChanged)
    Q_PROPERTY(bool clipFlag READ clipFlag NOTIFY clipFlagChanged)
    Q_PROPERTY(bool openFlag READ openFlag NOTIFY openFlagChanged)
    Q_PROPERTY(bool shortFlag READ shortFlag NOTIFY shortFlagChanged)
    Q_PROPERTY(bool inputPilotFlag READ inputPilotFlag NOTIFY inputPilotFlagChanged)
    Q_PROPERTY(bool limitAmpFlag READ limitAmpFlag NOTIFY limitAmpFlagChanged)
    Q_PROPERTY(bool limitPeakFlag READ limitPeakFlag NOTIFY limitPeakFlagChanged)
    Q_PROPERTY(bool limitPowerFlag READ limitPowerFlag NOTIFY limitPowerFlagChanged)
    Q_PROPERTY(bool limitSpeakerFlag READ limitSpeakerFlag NOTIFY limitSpeakerFlagChanged)
    Q_PROPERTY(bool limitVoltageFlag READ limitVoltageFlag NOTIFY limitVoltageFlagChanged)
    Q_PROPERTY(bool limitSummaryFlag READ limitSummaryFlag NOTIFY limitSummaryFlagChanged)
public:
    // Starting value of both level meters, so a channel that has had no reading shows -80 and not
    // a level in the middle of the scale.
    static constexpr double LevelFloor = -80.0;

    explicit SupervisionAmplifierChannelDetail(const QUuid& id, QObject* parent = nullptr);
    ~SupervisionAmplifierChannelDetail() override;
    PELKO_ENTITY_CREATE(SupervisionAmplifierChannelDetail)

    PELKO_SERVER_ID(vu, Vu)
    PELKO_PLAIN_VALUE(double, inputVU, InputVU)
    PELKO_PLAIN_VALUE(double, outputVU, OutputVU)
    PELKO_PLAIN_VALUE(double, impedance, Impedance)
    PELKO_PLAIN_VALUE(bool, impedanceValid, ImpedanceValid)
    PELKO_PLAIN_VALUE(QUuid, amplifierChannelServerId, AmplifierChannelServerId)
    PELKO_PLAIN_VALUE(QString, inputRouting, InputRouting)
    PELKO_PLAIN_VALUE(QString, speakerSettingName, SpeakerSettingName)
    PELKO_SERVER_ID(peqBank, PeqBank)
    PELKO_PLAIN_VALUE(bool, peqActive, PeqActive)
    PELKO_SERVER_ID(geqBank, GeqBank)
    PELKO_PLAIN_VALUE(bool, geqActive, GeqActive)
    PELKO_SERVER_ID(delay, Delay)
    PELKO_PLAIN_VALUE(bool, delayActive, DelayActive)
    PELKO_SERVER_ID(relativeFader, RelativeFader)
    PELKO_PLAIN_VALUE(double, gain, Gain)
    PELKO_PLAIN_VALUE(bool, mute, Mute)
    PELKO_SERVER_ID(amplifierChannelErrorFlags, AmplifierChannelErrorFlags)
    PELKO_PLAIN_VALUE(bool, clipFlag, ClipFlag)
    PELKO_PLAIN_VALUE(bool, openFlag, OpenFlag)
    PELKO_PLAIN_VALUE(bool, shortFlag, ShortFlag)
    PELKO_PLAIN_VALUE(bool, inputPilotFlag, InputPilotFlag)
    PELKO_PLAIN_VALUE(bool, limitAmpFlag, LimitAmpFlag)
    PELKO_PLAIN_VALUE(bool, limitPeakFlag, LimitPeakFlag)
    PELKO_PLAIN_VALUE(bool, limitPowerFlag, LimitPowerFlag)
    PELKO_PLAIN_VALUE(bool, limitSpeakerFlag, LimitSpeakerFlag)
    PELKO_PLAIN_VALUE(bool, limitVoltageFlag, LimitVoltageFlag)
    PELKO_PLAIN_VALUE(bool, limitSummaryFlag, LimitSummaryFlag)

    PELKO_NO_LISTS
    PELKO_NO_CHILDREN
    // Clears the six server ids without their signals.
    virtual void reset();

Q_SIGNALS:
    // Serves as NOTIFY for both the id and its pending state, so it can also matter when the id
    // itself stays the same. A reset clears the id without sending it.
    void vuServerIdChanged(const QUuid& vuServerId);
    void inputVUChanged(double inputVU);
    void outputVUChanged(double outputVU);
    // Sent separately from impedanceValidChanged, so a handler of one signal may still see the old
    // value of the other. Read both properties whenever either signal arrives.
    void impedanceChanged(double impedance);
    void impedanceValidChanged(bool impedanceValid);
    // Reports the id only, as this one has no pending state.
    void amplifierChannelServerIdChanged(const QUuid& amplifierChannelServerId);
    void inputRoutingChanged(const QString& inputRouting);
    void speakerSettingNameChanged(const QString& speakerSettingName);
    void peqBankServerIdChanged(const QUuid& peqBankServerId);
    void peqActiveChanged(bool peqActive);
    void geqBankServerIdChanged(const QUuid& geqBankServerId);
    void geqActiveChanged(bool geqActive);
    void delayServerIdChanged(const QUuid& delayServerId);
    void delayActiveChanged(bool delayActive);
    void relativeFaderServerIdChanged(const QUuid& relativeFaderServerId);
    void gainChanged(double gain);
    void muteChanged(bool mute);
    // Also notifies the pending state, which for this id does end once the server's confirmation
    // is taken over.
    void amplifierChannelErrorFlagsServerIdChanged(const QUuid& amplifierChannelErrorFlagsServerId);
    void clipFlagChanged(bool clipFlag);
    void openFlagChanged(bool openFlag);
    void shortFlagChanged(bool shortFlag);
    void inputPilotFlagChanged(bool inputPilotFlag);
    void limitAmpFlagChanged(bool limitAmpFlag);
    void limitPeakFlagChanged(bool limitPeakFlag);
    void limitPowerFlagChanged(bool limitPowerFlag);
    void limitSpeakerFlagChanged(bool limitSpeakerFlag);
    void limitVoltageFlagChanged(bool limitVoltageFlag);
    void limitSummaryFlagChanged(bool limitSummaryFlag);
    void serverValueDelayTimeout();

private:
    using Self = SupervisionAmplifierChannelDetail;
    // PELKO_SERVER_ID takes the name without its ending: vu stands for vuServerId,
    // isVuServerIdConfirmPending and this member. The three have to keep matching names when an id
    // is added or renamed.
    ServerId<Self> m_vuServerId{this, &Self::vuServerIdChanged};
    // The third argument is the starting value; members without one start from the default of
    // PlainValue.
    PlainValue<Self, double> m_inputVU{this, &Self::inputVUChanged, LevelFloor};
    PlainValue<Self, double> m_outputVU{this, &Self::outputVUChanged, LevelFloor};
    // Meaningful only while impedanceValid is true, so the number must not be shown on its own.
    PlainValue<Self, double> m_impedance{this, &Self::impedanceChanged};
    PlainValue<Self, bool> m_impedanceValid{this, &Self::impedanceValidChanged};
    // A plain value although its name ends like the six server ids: it is assigned without a
    // request, and it is not among the ids that reset() clears.
    PlainValue<Self, QUuid> m_amplifierChannelServerId{this, &Self::amplifierChannelServerIdChanged};
    PlainValue<Self, QString> m_inputRouting{this, &Self::inputRoutingChanged};
    PlainValue<Self, QString> m_speakerSettingName{this, &Self::speakerSettingNameChanged};
    // Stays pending after a request, even when peqActive is already being updated. A display that
    // waited for the pending state to end would never show the equaliser's activity.
    ServerId<Self> m_peqBankServerId{this, &Self::peqBankServerIdChanged};
    PlainValue<Self, bool> m_peqActive{this, &Self::peqActiveChanged};
    // Like the peqBank id, this one is requested but not confirmed, so geqActive must be read
    // without regard to the pending state.
    ServerId<Self> m_geqBankServerId{this, &Self::geqBankServerIdChanged};
    PlainValue<Self, bool> m_geqActive{this, &Self::geqActiveChanged};
    // Pending for good once requested; delayActive is the value to display.
    ServerId<Self> m_delayServerId{this, &Self::delayServerIdChanged};
    PlainValue<Self, bool> m_delayActive{this, &Self::delayActiveChanged};
    // Names the fader that gain and mute belong to. It too stays pending, so its pending state
    // does not tell whether those two values have arrived.
    ServerId<Self> m_relativeFaderServerId{this, &Self::relativeFaderServerIdChanged};
    // A plain value here, while RelativeFader holds the same kind of value for 1000 ms after a
    // user's move. The two can therefore differ for a moment, as this one takes each assigned
    // value without a hold.
    PlainValue<Self, double> m_gain{this, &Self::gainChanged};
    PlainValue<Self, bool> m_mute{this, &Self::muteChanged};
    ServerId<Self> m_amplifierChannelErrorFlagsServerId{this, &Self::amplifierChannelErrorFlagsServerIdChanged};
    // The ten flags from here on are separate values. If one server report changes clip and open,
    // two signals follow, and a handler of the first may still see the old state of the second.
    PlainValue<Self, bool> m_clipFlag{this, &Self::clipFlagChanged};
    PlainValue<Self, bool> m_openFlag{this, &Self::openFlagChanged};
    PlainValue<Self, bool> m_shortFlag{this, &Self::shortFlagChanged};
    PlainValue<Self, bool> m_inputPilotFlag{this, &Self::inputPilotFlagChanged};
    PlainValue<Self, bool> m_limitAmpFlag{this, &Self::limitAmpFlagChanged};
    PlainValue<Self, bool> m_limitPeakFlag{this, &Self::limitPeakFlagChanged};
    PlainValue<Self, bool> m_limitPowerFlag{this, &Self::limitPowerFlagChanged};
    PlainValue<Self, bool> m_limitSpeakerFlag{this, &Self::limitSpeakerFlagChanged};
    PlainValue<Self, bool> m_limitVoltageFlag{this, &Self::limitVoltageFlagChanged};
    // Stored like the others and not worked out here from the five limit flags above it. Setting
    // limitPeakFlag alone leaves it unchanged, so whoever assigns the flags has to assign this one
    // too.
    PlainValue<Self, bool> m_limitSummaryFlag{this, &Self::limitSummaryFlagChanged};
};

// Rows hold only uuids and weak references, so the details must be kept alive elsewhere; a row
// whose detail is gone still counts but shows nothing.
class PELKO_CLIENT_EXPORT SupervisionAmplifierChannelDetailProxyListModel
    : public ProxyListModelOf<SupervisionAmplifierChannelDetail> {
    Q_OBJECT
public:
    using ProxyListModelOf::ProxyListModelOf;
};

} // namespace pelko::client
