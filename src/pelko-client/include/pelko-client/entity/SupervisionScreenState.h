#pragma once
// The supervision screen's state: the fault journal as listed (oldest first; the screen shows
// the newest on top), the amplifiers it names and the one it is filtered by. The table reads the amplifier and
// channel details that the rack slots name.

#include <pelko-client/entity/FaultJournalEntry.h>

namespace pelko::client {

class PELKO_CLIENT_EXPORT SupervisionScreenState : public quibel::client::Entity {
    Q_OBJECT
    Q_PROPERTY(pelko::client::FaultJournalEntryProxyListModel* faultJournalEntrys READ faultJournalEntrys CONSTANT)
    Q_PROPERTY(QString journalFilter READ journalFilter NOTIFY journalFilterChanged)
    Q_PROPERTY(QStringList journalAmplifierSerials READ journalAmplifierSerials NOTIFY journalAmplifierSerialsChanged)
    Q_PROPERTY(QStringList journalAmplifierNames READ journalAmplifierNames NOTIFY journalAmplifierNamesChanged)
public:
    static const QString ALIAS;

    explicit SupervisionScreenState(const QUuid& id, QObject* parent = nullptr);
    ~SupervisionScreenState() override;
    PELKO_ENTITY_CREATE(SupervisionScreenState)

    PELKO_OWNED_MODEL(FaultJournalEntryProxyListModel, faultJournalEntrys)
    // The serial number whose entries are listed; empty for every amplifier.
    PELKO_PLAIN_VALUE(QString, journalFilter, JournalFilter)
    // Every amplifier the journal names, in the rack or not: serial numbers and the names the
    // rows show, side by side, ordered by name.
    PELKO_PLAIN_VALUE(QStringList, journalAmplifierSerials, JournalAmplifierSerials)
    PELKO_PLAIN_VALUE(QStringList, journalAmplifierNames, JournalAmplifierNames)

    PELKO_NO_LISTS
    PELKO_NO_CHILDREN
    // The journal outlives a visit of the screen: nothing to reset.
    virtual void reset();

Q_SIGNALS:
    void journalFilterChanged(const QString& journalFilter);
    void journalAmplifierSerialsChanged(const QStringList& journalAmplifierSerials);
    void journalAmplifierNamesChanged(const QStringList& journalAmplifierNames);
    void serverValueDelayTimeout();

private:
    using Self = SupervisionScreenState;
    OwnedModel<FaultJournalEntryProxyListModel> m_faultJournalEntrys{this};
    PlainValue<Self, QString> m_journalFilter{this, &Self::journalFilterChanged};
    PlainValue<Self, QStringList> m_journalAmplifierSerials{this, &Self::journalAmplifierSerialsChanged};
    PlainValue<Self, QStringList> m_journalAmplifierNames{this, &Self::journalAmplifierNamesChanged};
};

class PELKO_CLIENT_EXPORT SupervisionScreenStateProxyListModel : public ProxyListModelOf<SupervisionScreenState> {
    Q_OBJECT
public:
    using ProxyListModelOf::ProxyListModelOf;
};

} // namespace pelko::client
