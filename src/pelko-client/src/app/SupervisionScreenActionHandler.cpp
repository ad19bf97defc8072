/*
 * Fills the supervision screen from server events and keeps the journal of faults. Entering the
 * screen asks for the amplifiers and channels; an answer that belongs to a rack slot creates a
 * detail entity, notes on it which server objects it needs and asks for those, and later events
 * find their detail by the noted ids. Leaving the screen clears the ids on the slots and detaches
 * the details, so the next visit builds them anew. The journal handlers run without the screen
 * guards and share the m_journal members, the list in the screen state and the unseen count.
 */
#include <pelko-client/app/Handlers.h>

#include <pelko-client/app/Api.h>
#include <pelko-client/app/AppConstants.h>

#include <quibelclient-hux/HuxMessages.h>
#include <quibelcommon-common/HuxTypes.h>

#include <algorithm>

#include <QDateTime>
#include <QPair>
#include <QDebug>
#include <QSaveFile>
#include <QUrl>

namespace pelko::client {

namespace {
// Added to the input level whatever its source, the floor included: a channel without a reading
// shows -40 + 21 = -19.
constexpr double InputOffsetDb = 21.0;
constexpr double InputFloorDb = -40.0;
constexpr double OutputFloorDb = -50.0;
} // namespace

SupervisionScreenActionHandler::SupervisionScreenActionHandler(HandlerContext context)
    : ScreenBaseActionHandler(Screen::SUPERVISION, context)
{
    // Single shot with interval 0 fires once control is back in the event loop. However often
    // start() is called while a burst of entries is handled, the amplifier lists are published
    // once.
    m_journalAmplifiersPublish.setSingleShot(true);
    m_journalAmplifiersPublish.setInterval(0);
    QObject::connect(&m_journalAmplifiersPublish, &QTimer::timeout, [this] { publishJournalAmplifiers(); });
}

void SupervisionScreenActionHandler::doEnterScreen()
{
    api->indexAmplifiers();
    api->indexAmplifierChannels();
}

void SupervisionScreenActionHandler::doLeaveScreen()
{
    // From here on new entries can count as unseen again. The journal's own maps are left alone,
    // because they belong to the project and not to the visit.
    m_journalShown = false;
    screenState->reset();
    // The ids must go together with the details: createAmplifierDetail and createChannelDetail
    // take a slot that still holds an id as served, and would return nothing on the next visit.
    for (const auto& slot : entities()->all<AmplifierRackSlot>()) {
        slot->setSupervisionDetailsId(QUuid());
        slot->setSupervisionChannelADetailsId(QUuid());
        slot->setSupervisionChannelBDetailsId(QUuid());
    }
    entities()->detachAll<SupervisionAmplifierChannelDetail>();
    entities()->detachAll<SupervisionAmplifierDetail>();
}

QSharedPointer<SupervisionAmplifierDetail>
SupervisionScreenActionHandler::createAmplifierDetail(AmplifierRackSlot& slot) const
{
    // Null tells the caller that this slot already has its detail; the handler then stops and
    // sends no second request.
    if (!slot.supervisionDetailsId().isNull())
        return {};
    auto detail = getOrCreate<SupervisionAmplifierDetail>(QUuid::createUuid());
    slot.setSupervisionDetailsId(detail->getId());
    return detail;
}

QSharedPointer<SupervisionAmplifierChannelDetail>
SupervisionScreenActionHandler::createChannelDetail(AmplifierRackSlot& slot, int index) const
{
    // Index 0 is channel A and 1 is channel B. Refusing other values here is what lets the plain
    // else branches below stand for B.
    if (index != 0 && index != 1)
        return {};
    const QUuid existing = index == 0 ? slot.supervisionChannelADetailsId() : slot.supervisionChannelBDetailsId();
    if (!existing.isNull())
        return {};
    auto detail = getOrCreate<SupervisionAmplifierChannelDetail>(QUuid::createUuid());
    if (index == 0)
        slot.setSupervisionChannelADetailsId(detail->getId());
    else
        slot.setSupervisionChannelBDetailsId(detail->getId());
    return detail;
}

void SupervisionScreenActionHandler::applyVuToChannelDetail(SupervisionAmplifierChannelDetail& detail,
                                                            const pelko::server::fbs::VuQBean& vu)
{
    // The detail decides whether this id is the one it waits for; if not, its meters stay as they
    // are.
    if (!detail.confirmVuServerId(vu.getId()))
        return;
    // The peak value wins over the plain one, and the floor stands in when neither was sent. An
    // input peak of -10 gives -10 + 21 = 11; the output gets no offset.
    const double input = vu.hasInputPeak() ? vu.getInputPeak() : vu.hasInput() ? vu.getInput() : InputFloorDb;
    detail.setInputVU(input + InputOffsetDb);
    detail.setOutputVU(vu.hasOutputPeak() ? vu.getOutputPeak() : vu.hasOutput() ? vu.getOutput() : OutputFloorDb);
    // Impedance has no floor to fall back to, so a message without it keeps the last known value,
    // unlike the two levels above.
    if (vu.hasImpedance())
        detail.setImpedance(vu.getImpedance());
    if (vu.hasImpedanceValid())
        detail.setImpedanceValid(vu.getImpedanceValid());
}

SupervisionAmplifierChannelDetail* SupervisionScreenActionHandler::channelDetailWhere(
    const std::function<bool(SupervisionAmplifierChannelDetail*)>& predicate) const
{
    // Null when nothing matches. The raw pointer does not keep the detail alive, so use it within
    // the handler and do not store it.
    return entities()->findFirst<SupervisionAmplifierChannelDetail>(predicate).data();
}

void SupervisionScreenActionHandler::handle(const SwitchToSupervisionScreenAction&)
{
    if (!standardGuards())
        return;
    switchToScreen(Screen::SUPERVISION, false);
}

void SupervisionScreenActionHandler::handle(const AmplifierAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!screenEventGuards() || !p)
        return;
    AmplifierRackSlot* slot = rackSlotByAmplifierId(p->getId());
    if (!slot)
        return;
    auto detail = createAmplifierDetail(*slot);
    if (!detail)
        return;
    detail->setPreset(p->getPresetSlot());
    detail->requestAmplifierErrorFlagsServerId(p->getErrorFlags());
    api->getAmplifierErrorFlags(p->getErrorFlags());
}

void SupervisionScreenActionHandler::handle(const AmplifierChannelAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!screenEventGuards() || !p)
        return;
    AmplifierRackSlot* slot = rackSlotByChannelId(p->getId());
    if (!slot)
        return;
    auto detail = createChannelDetail(*slot, int(p->getIndex()));
    if (!detail)
        return;
    detail->setAmplifierChannelServerId(p->getId());
    detail->setInputRouting(p->getInputRouting());
    detail->setSpeakerSettingName(p->getSpeakerSettingEdited() ? QStringLiteral("edited")
                                                               : p->getSpeakerSettingsName());
    // Note the id as requested before asking for the object, here and for the pairs below. The
    // fader, filter bank and delay handlers look for a detail whose requested id equals the one
    // that arrived, so without the note the answer would find none.
    detail->requestVuServerId(p->getVu());
    api->getVu(p->getVu());
    detail->requestRelativeFaderServerId(p->getFader());
    api->getRelativeFader(p->getFader());
    detail->requestPeqBankServerId(p->getPeq());
    api->getPEQFilterBank(p->getPeq());
    detail->requestGeqBankServerId(p->getGeq());
    api->getGEQFilterBank(p->getGeq());
    detail->requestDelayServerId(p->getDelay());
    api->getDelay(p->getDelay());
    detail->requestAmplifierChannelErrorFlagsServerId(p->getErrorFlags());
    api->getAmplifierChannelErrorFlags(p->getErrorFlags());
}

void SupervisionScreenActionHandler::handle(const VuAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!screenEventGuards() || !p)
        return;
    if (auto* detail = channelDetailByVuId(p->getId()))
        applyVuToChannelDetail(*detail, *p);
}

void SupervisionScreenActionHandler::handle(const RelativeFaderAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!screenEventGuards() || !p)
        return;
    const QUuid id = p->getId();
    // A fader that no detail asked for finds no match and is ignored. The filter bank and delay
    // handlers below work the same way.
    if (auto* detail = channelDetailWhere([&id](auto* d) { return d->requestedRelativeFaderServerId() == id; })) {
        detail->setGain(p->getGain());
        detail->setMute(p->getMute());
    }
}

void SupervisionScreenActionHandler::handle(const PEQFilterBankAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!screenEventGuards() || !p)
        return;
    const QUuid id = p->getId();
    if (auto* detail = channelDetailWhere([&id](auto* d) { return d->requestedPeqBankServerId() == id; }))
        detail->setPeqActive(p->getActive());
}

void SupervisionScreenActionHandler::handle(const GEQFilterBankAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!screenEventGuards() || !p)
        return;
    const QUuid id = p->getId();
    if (auto* detail = channelDetailWhere([&id](auto* d) { return d->requestedGeqBankServerId() == id; }))
        detail->setGeqActive(p->getActive());
}

void SupervisionScreenActionHandler::handle(const DelayAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!screenEventGuards() || !p)
        return;
    const QUuid id = p->getId();
    if (auto* detail = channelDetailWhere([&id](auto* d) { return d->requestedDelayServerId() == id; }))
        detail->setDelayActive(p->getActive());
}

void SupervisionScreenActionHandler::handle(const AmplifierErrorFlagsAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!screenEventGuards() || !p)
        return;
    SupervisionAmplifierDetail* detail = amplifierDetailByErrorFlagsId(p->getId());
    if (!detail)
        return;
    detail->confirmAmplifierErrorFlagsServerId(p->getId());
    // A flag that the message leaves out counts as off. Each of the four is written on every
    // event, so none stays on from an earlier message.
    detail->setProtectFlag(p->hasProtect() && p->getProtect());
    detail->setGpi1StateFlag(p->hasGpi1state() && p->getGpi1state());
    detail->setGpi2StateFlag(p->hasGpi2state() && p->getGpi2state());
    detail->setUCWatchdogFlag(p->hasWatchdogReset() && p->getWatchdogReset());
}

void SupervisionScreenActionHandler::handle(const AmplifierChannelErrorFlagsAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!screenEventGuards() || !p)
        return;
    SupervisionAmplifierChannelDetail* d = channelDetailByErrorFlagsId(p->getId());
    if (!d)
        return;
    d->confirmAmplifierChannelErrorFlagsServerId(p->getId());
    d->setClipFlag(p->hasClip() && p->getClip());
    d->setInputPilotFlag(p->hasInputpilot() && p->getInputpilot());
    d->setLimitAmpFlag(p->hasLimitamp() && p->getLimitamp());
    d->setLimitPeakFlag(p->hasLimitpeak() && p->getLimitpeak());
    d->setLimitPowerFlag(p->hasLimitpower() && p->getLimitpower());
    d->setLimitSpeakerFlag(p->hasLimitspeaker() && p->getLimitspeaker());
    d->setLimitVoltageFlag(p->hasLimitvoltage() && p->getLimitvoltage());
    d->setOpenFlag(p->hasOpenFlag() && p->getOpenFlag());
    d->setShortFlag(p->hasShortFlag() && p->getShortFlag());
    // Read back from the five limit flags, so it has to come after them. Clip, input pilot, open
    // and short do not count towards the summary.
    d->setLimitSummaryFlag(d->limitAmpFlag() || d->limitPeakFlag() || d->limitPowerFlag() || d->limitSpeakerFlag()
                           || d->limitVoltageFlag());
}

// Fault journal ----------------------------------------------------------------------------
// Followed on every screen: the unseen count grows while the list is not shown.

namespace {

// A CSV field: quoted when it holds a separator, a quote or a line break. Names come from
// devices on the network, so a field that a spreadsheet would take for a formula (=, +, -, @,
// a tab or a carriage return first) gets the leading apostrophe that makes it plain text.
QString csvField(const QString& text)
{
    QString field = text;
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    // The apostrophe goes in before the test for quoting, so it ends up inside the quotes: =A1,"x"
    // becomes "'=A1,""x""".
    if (!field.isEmpty() && formulaStarts.contains(field.front()))
        field.prepend(QLatin1Char('\''));
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) && !field.contains(QLatin1Char('\n'))
        && !field.contains(QLatin1Char('\r')))
        return field;
    // Inner quotes are doubled before the outer pair is added; the other way round the outer pair
    // would be doubled as well.
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

// A name with line breaks in it, as one line.
QString oneLine(const QString& text)
{
    QString line = text;
    // Characters are replaced one by one, so a carriage return with a line feed becomes two
    // spaces.
    for (const QChar breaking : {QChar(u'\n'), QChar(u'\r'), QChar(u'\v'), QChar(u'\f'), QChar(0x2028), QChar(0x2029)})
        line.replace(breaking, QLatin1Char(' '));
    return line;
}

} // namespace

// After the application handler: the journal goes with its project, and a project that has just
// become available lists its own. The entries a load sends come between, in their order, and are
// that project's journal: it is not asked for again.
void SupervisionScreenActionHandler::handle(const ServerApplicationStateAddedOrChangedAction& action)
{
    // The show's entries go once the server has begun another project, whose state it adds
    // first (a new one, a file, the show's own file again), or has none. Not before: a show
    // asked to give way may still be going offline, and the server can tell "going offline"
    // ahead of the entry that going offline makes. The answer to a project command tells its
    // newest state again: the same event, held here, is not another beginning.
    const auto* event = dynamic_cast<const quibel::client::HuxEvent*>(action.message());
    const bool added = event && event->eventType == static_cast<std::uint8_t>(quibel::common::HuxEventType::ADDED);
    // Messages are compared by address, not by content: a repeat of the event already held in
    // m_journalBegun is no new beginning.
    const bool begun = added && !(m_journalBegun && m_journalBegun->message() == event);
    const auto* p = action.payload();
    // Without a payload this is false, so such an event cannot end a project.
    const bool none = p && (p->getState() == UNLOADING_PROJECT || p->getState() == STANDBY);
    // While there is no project, m_journalProject is false and a further state of that kind clears
    // nothing.
    if (begun || (none && m_journalProject))
        clearJournal();
    if (begun) {
        // The server adds the project's entries after its state, each sent as it is added: they
        // are its journal, and asking for it again would have them all sent a second time.
        m_journalBegun = action;
        m_journalProject = true;
        m_journalSent = true;
    } else if (none) {
        // With this flag down, the next loaded state asks for the journal even if no beginning was
        // seen.
        m_journalProject = false;
    }
    // A project that becomes available lists what the server holds, unless it was seen to
    // begin since the last one was available.
    const bool loaded = applicationState->serverApplicationState() == ServerApplicationStatus::LOADED;
    // True just for the step from not loaded to loaded; further events in the loaded state do not
    // count.
    const bool becameAvailable = loaded && !m_journalLoaded;
    m_journalLoaded = loaded;
    // After a seen beginning both flags are true and nothing is asked for. If the state then
    // leaves LOADED and returns without a beginning, m_journalSent is already false, so the
    // journal is listed again.
    if (loaded && (!m_journalProject || (becameAvailable && !m_journalSent))) {
        // Taken before the request: entries older than this moment are listed without raising the
        // unseen count.
        m_journalSince = quint64(QDateTime::currentMSecsSinceEpoch());
        api->indexFaultJournalEntrys();
        m_journalProject = true;
    }
    // A seen beginning spares the request for one arrival in the loaded state, not for later ones.
    if (loaded)
        m_journalSent = false;
}

void SupervisionScreenActionHandler::clearJournal()
{
    // The rows go before the entities they refer to, and the ids in m_journal are needed for the
    // detaching, so the maps are emptied last.
    screenState->faultJournalEntrys()->clear();
    for (const auto& [arrival, id] : m_journal)
        entities()->detach(id);
    m_journal.clear();
    m_journalIds.clear();
    m_journalAmplifiers.clear();
    m_journalAmplifiersPublish.start();
    // A serial number chosen in the old project would hide the entries of the next one.
    screenState->setJournalFilter(QString());
    applicationState->setUnseenFaultCount(0);
    m_journalSince = quint64(QDateTime::currentMSecsSinceEpoch());
}

bool SupervisionScreenActionHandler::passesFilter(const FaultJournalEntry& entry) const
{
    // An empty filter lets everything through; otherwise the serial number must match exactly,
    // including case.
    return screenState->journalFilter().isEmpty() || entry.serialNumber() == screenState->journalFilter();
}

void SupervisionScreenActionHandler::listJournal()
{
    auto* rows = screenState->faultJournalEntrys();
    rows->clear();
    // Rows are added in the order of m_journal, which is keyed by arrival number, so a rebuilt
    // list has the same order as one that grew entry by entry.
    for (const auto& [arrival, id] : m_journal) {
        const auto entry = entities()->getById<FaultJournalEntry>(id);
        if (entry && passesFilter(*entry))
            rows->add(entities(), id);
    }
}

// entries: +1 for an entry that came, -1 for one that went.
void SupervisionScreenActionHandler::noteJournalAmplifier(const FaultJournalEntry& entry, int entries)
{
    // Amplifiers are told apart by serial number, so an entry without one offers nothing to filter
    // by.
    if (entry.serialNumber().isEmpty())
        return;
    auto it = m_journalAmplifiers.find(entry.serialNumber());
    if (it == m_journalAmplifiers.end()) {
        if (entries <= 0)
            return;
        it = m_journalAmplifiers.insert(entry.serialNumber(), JournalAmplifier{});
    }
    const QString before = it->text;
    it->entries += entries;
    // The last entry of an amplifier has gone, so it leaves the filter choice. The iterator is
    // invalid after the erase, hence the return.
    if (it->entries <= 0) {
        m_journalAmplifiers.erase(it);
        m_journalAmplifiersPublish.start();
        return;
    }
    // The newest entry names the amplifier, and on equal times the later call wins. With "Left"
    // from time 100, an entry of time 90 changes nothing and one of time 120 replaces the text.
    if (entries > 0 && entry.time() >= it->time) {
        it->time = entry.time();
        it->text = entry.amplifierText();
    }
    if (it->text != before)
        m_journalAmplifiersPublish.start();
}

void SupervisionScreenActionHandler::publishJournalAmplifiers()
{
    // The text comes first in the pair so that sorting goes by name, and by serial number among
    // equal names.
    QList<QPair<QString, QString>> named;
    for (auto it = m_journalAmplifiers.cbegin(); it != m_journalAmplifiers.cend(); ++it)
        named.append({it->text, it.key()});
    std::sort(named.begin(), named.end());
    // Parallel lists: the same index in both means the same amplifier.
    QStringList serials, names;
    for (const auto& [text, serial] : named) {
        serials << serial;
        names << text;
    }
    // Names first: a reader of both sees them side by side once the serials come.
    screenState->setJournalAmplifierNames(names);
    screenState->setJournalAmplifierSerials(serials);
}

void SupervisionScreenActionHandler::handle(const FaultJournalEntryAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!p || p->getId().isNull())
        return;
    // Must be looked up before the entry is added to m_journalIds further down.
    const bool known = m_journalIds.contains(p->getId());
    auto entry = getOrCreate<FaultJournalEntry>(p->getId());
    // Counted out under the old serial number before the fields are overwritten, then counted in
    // again below. An entry that moves from one serial number to another thus lowers the first
    // count and raises the second.
    if (known)
        noteJournalAmplifier(*entry, -1);
    entry->setTime(p->getTime());
    entry->setAmplifierName(p->getAmplifierName());
    entry->setSerialNumber(p->getSerialNumber());
    // A name of nothing but white space falls back to the serial number. The name itself is kept
    // unchanged for the export; this text is the one-line form for the filter choice.
    entry->setAmplifierText(p->getAmplifierName().trimmed().isEmpty() ? p->getSerialNumber()
                                                                      : oneLine(p->getAmplifierName()));
    entry->setChannel(p->getChannel());
    entry->setEvent(p->getEvent());
    entry->setChange(p->getChange());
    noteJournalAmplifier(*entry, 1);
    // A changed entry keeps its arrival number and so its place, and is not counted as unseen a
    // second time.
    if (known)
        return;
    // The two maps mirror each other, number to id and id to number, and must be changed together.
    // The number only grows, even across clearJournal, so it is not used twice.
    m_journal.emplace(++m_journalArrivals, entry->getId());
    m_journalIds.insert(entry->getId(), m_journalArrivals);
    if (passesFilter(*entry))
        screenState->faultJournalEntrys()->add(entities(), entry->getId());
    // Entries from before the journal was begun or asked for are old news and do not count.
    if (!m_journalShown && entry->time() >= m_journalSince)
        applicationState->setUnseenFaultCount(applicationState->unseenFaultCount() + 1);
}

void SupervisionScreenActionHandler::handle(const FaultJournalEntryRemovedAction& action)
{
    const QUuid id = action.entityId();
    const auto known = m_journalIds.constFind(id);
    if (known == m_journalIds.cend())
        return;
    // The arrival number is read through the iterator, so this has to happen before the next line
    // invalidates it.
    m_journal.erase(known.value());
    m_journalIds.erase(known);
    // The entity still holds the serial number that the count needs, so it is detached last.
    if (const auto entry = entities()->getById<FaultJournalEntry>(id))
        noteJournalAmplifier(*entry, -1);
    screenState->faultJournalEntrys()->remove(id);
    entities()->detach(id);
}

void SupervisionScreenActionHandler::handle(const ViewFaultJournalAction& action)
{
    m_journalShown = action.shown;
    if (m_journalShown)
        applicationState->setUnseenFaultCount(0);
}

void SupervisionScreenActionHandler::handle(const SetFaultJournalFilterAction& action)
{
    if (screenState->journalFilter() == action.serialNumber)
        return;
    screenState->setJournalFilter(action.serialNumber);
    listJournal();
}

void SupervisionScreenActionHandler::handle(const ExportFaultJournalAction& action)
{
    QString path = QUrl(action.fileUri, QUrl::TolerantMode).toLocalFile();
    // A plain path is not a file URL and gives an empty local file; it is then used as it came.
    if (path.isEmpty())
        path = action.fileUri;
    // Without a slash lastIndexOf gives -1, and -1 + 1 = 0 takes the whole text. Dots in folder
    // names are left out of the test this way.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    // "journal" gives -1 and ".journal" gives 0, so both get the extension; "journal.txt" gives 7
    // and stays.
    if (name.lastIndexOf(QLatin1Char('.')) <= 0)
        path += QLatin1Char('.') + AppConstants::CSV_FILE_EXTENSION;
    // The listed entries, oldest first, with the time as the screen shows it.
    QString text = QStringLiteral("time,amplifier,serial number,channel,event,change\r\n");
    for (const auto& [arrival, id] : m_journal) {
        const auto entry = entities()->getById<FaultJournalEntry>(id);
        if (!entry || !passesFilter(*entry))
            continue;
        // The order must match the header line above.
        const QStringList fields{FaultJournalEntry::localTimeText(entry->time(), true), entry->amplifierName(), entry->serialNumber(),
                                 entry->channel(), entry->event(), entry->change()};
        QStringList quoted;
        for (const QString& field : fields)
            quoted << csvField(field);
        text += quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed export
    // leaves an existing file as it was.
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    // The steps stop at the first failure: after a short write commit is not reached and the
    // temporary file is discarded.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (written)
        qInfo().noquote() << "Fault journal exported to" << path;
    else
        qWarning().noquote() << "Fault journal could not be exported to" << path << file.errorString();
    // Either way the user learns where the file is, or is not.
    applicationState->notify(written ? AppConstants::TEXT_SUPERVISION_JOURNAL_EXPORTED.arg(path)
                                     : QStringLiteral("The fault journal could not be written to ") + path);
}

} // namespace pelko::client
