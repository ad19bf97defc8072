/*
 * Keeps the operate screen's tiles and preset slots in step with incoming events and passes the
 * user's mute, gain and preset actions on to the api. Entry makes the slots and asks for presets,
 * groups and scenes; the answers then fill slots and tiles piece by piece. A control group event
 * creates or updates a tile, links its fader and VU and files it in three indexes, through which
 * later fader and VU events find it. The entities, the screen state's list and the indexes
 * describe the same tiles, so they must change together.
 */
#include <pelko-client/app/GroupHandlers.h>

#include <pelko-client/app/Api.h>
#include <pelko-client/app/BlockViews.h>
#include <pelko-client/app/VisibilityHelpers.h>
#include <pelko-client/entity/OperateScreenGroup.h>
#include <pelko-client/entity/OperateScreenSystemPreset.h>

namespace pelko::client {

OperateScreenActionHandler::OperateScreenActionHandler(HandlerContext context)
    : ScreenBaseActionHandler(Screen::OPERATE, context)
{
}

namespace {

QUuid controlGroupOf(const OperateScreenGroup& g)
{
    return g.requestedControlGroupServerId();
}

QUuid faderOf(const OperateScreenGroup& g)
{
    return g.relativeFader()->requestedRelativeFaderServerId();
}

QUuid vuOf(const OperateScreenGroup& g)
{
    return g.vU()->requestedVuServerId();
}

} // namespace

// An index entry is only a hint, since a tile relinked to another fader stays filed under the old
// id too. It counts only while its tile exists and still requests that id: if a tile moves from
// fader A to B, a lookup of A reaches the tile, sees B and returns null.
OperateScreenGroup* OperateScreenActionHandler::indexedTile(const TileIndex& index, const QUuid& id,
                                                            QUuid (*requested)(const OperateScreenGroup&)) const
{
    const auto it = index.constFind(id);
    if (it == index.cend())
        return nullptr;
    OperateScreenGroup* tile = entities()->getById<OperateScreenGroup>(it.value()).data();
    return tile && requested(*tile) == id ? tile : nullptr;
}

OperateScreenGroup* OperateScreenActionHandler::groupByControlGroupId(const QUuid& id) const
{
    return indexedTile(tilesByControlGroup, id, controlGroupOf);
}

OperateScreenGroup* OperateScreenActionHandler::groupByRelativeFaderId(const QUuid& id) const
{
    return indexedTile(tilesByFader, id, faderOf);
}

OperateScreenGroup* OperateScreenActionHandler::groupByVuId(const QUuid& id) const
{
    return indexedTile(tilesByVu, id, vuOf);
}

// Only this handler links a tile to its server ids, so indexing after each link keeps the
// index complete.
void OperateScreenActionHandler::indexTile(const OperateScreenGroup& tile)
{
    tilesByControlGroup.insert(controlGroupOf(tile), tile.getId());
    tilesByFader.insert(faderOf(tile), tile.getId());
    tilesByVu.insert(vuOf(tile), tile.getId());
}

// List, entities and indexes go together, so that no index entry outlives its tile.
void OperateScreenActionHandler::dropTiles()
{
    screenState->operateScreenGroups()->clear();
    entities()->detachAll<OperateScreenGroup>();
    tilesByControlGroup.clear();
    tilesByFader.clear();
    tilesByVu.clear();
}

OperateScreenSystemPreset* OperateScreenActionHandler::systemPresetByIndex(int index) const
{
    return entities()
        ->findFirst<OperateScreenSystemPreset>([index](OperateScreenSystemPreset* p) { return p->index() == index; })
        .data();
}

// Callers set the expected count to unknown first, so that the count of an earlier set of groups
// is not applied to the tiles now arriving.
void OperateScreenActionHandler::requestGroups() const
{
    api->indexControlGroupsWithResult();
    api->indexControlGroups();
}

void OperateScreenActionHandler::doEnterScreen()
{
    screenState->setExpectedGroupCount(UnknownGroupCount);
    // Slots count from 0, so -1 keeps the active preset from being taken for a slot in a lookup by
    // index.
    screenState->activeSystemPreset()->setIndex(-1);
    for (int i = 0; i < PresetSlots; ++i) {
        auto slot = getOrCreate<OperateScreenSystemPreset>(QUuid::createUuid());
        screenState->operateScreenSystemPresets()->add(entities(), slot->getId());
        slot->setIndex(i);
        slot->setLabel(QStringLiteral("U") + QString::number(i + 1));
    }
    // Asked for after the slots are made, because a preset event that finds no slot is dropped.
    api->indexSystemPresets();
    requestGroups();
    api->indexScenes();
}

// The slots go as well as the tiles: entry makes new ones under fresh random ids, and old ones
// left behind would give each index two slots.
void OperateScreenActionHandler::doLeaveScreen()
{
    screenState->reset();
    dropTiles();
    screenState->operateScreenSystemPresets()->clear();
    entities()->detachAll<OperateScreenSystemPreset>();
}

void OperateScreenActionHandler::handle(const SwitchToOperateScreenAction&)
{
    if (standardGuards())
        switchToScreen(Screen::OPERATE, false);
}

void OperateScreenActionHandler::handle(const ControlGroupIndexResultAction& action)
{
    const auto* p = action.payload();
    if (!screenEventGuards() || !p)
        return;
    screenState->setExpectedGroupCount(p->getIds().size());
    // Tiles can arrive before the count does, so the sort is tried here as well as when a tile is
    // added.
    sortGroupsWhenComplete(*screenState);
}

void OperateScreenActionHandler::handle(const ControlGroupAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!screenEventGuards() || !p)
        return;
    const QUuid id = p->getId();
    OperateScreenGroup* tile = groupByControlGroupId(id);
    if (!tile) {
        // The tile gets an id of its own; the server's id is kept as a link, which is why lookups
        // go through the index.
        auto created = getOrCreate<OperateScreenGroup>(QUuid::createUuid());
        screenState->operateScreenGroups()->add(entities(), created->getId());
        tile = created.data();
        sortGroupsWhenComplete(*screenState);
    }
    // The lookup compares the requested id, so without this line the group's next event would not
    // find the tile and would create a second one.
    tile->requestControlGroupServerId(id);
    tile->confirmControlGroupServerId(id);
    tile->setLabel(p->getLabel().left(LabelLength));
    tile->setColorKey(p->getColorKey());
    tile->setChannelCount(p->getSelected().size());
    QStringList channels;
    for (const QUuid& channel : p->getSelected())
        channels << channel.toString();
    tile->setChannelIds(channels);
    // A flag the payload does not carry counts as off.
    tile->setPeqActive(p->hasPeqSelected() && p->getPeqSelected());
    tile->setGeqActive(p->hasGeqSelected() && p->getGeqSelected());
    tile->setDelayActive(p->hasDelaySelected() && p->getDelaySelected());
    linkRelativeFader(*api, *tile->relativeFader(), p->hasFader(), p->getFader());
    linkVu(*api, *tile->vU(), p->hasVu(), p->getVu());
    // Has to follow the links above, because the index keys are read back from the tile.
    indexTile(*tile);
    // Sorting again only on a changed index spares the list when an event brings just a new label
    // or colour.
    if (tile->index() != p->getIndex()) {
        tile->setIndex(p->getIndex());
        sortGroupsWhenComplete(*screenState);
    }
    updateGroupVisibility(*screenState, *tile);
}

void OperateScreenActionHandler::handle(const ControlGroupRemovedAction& action)
{
    if (!screenEventGuards())
        return;
    if (OperateScreenGroup* tile = groupByControlGroupId(action.entityId())) {
        // The index keys come from the tile itself, so they are removed before the tile is
        // detached; its id is copied for the last two steps.
        const QUuid tileId = tile->getId();
        tilesByControlGroup.remove(controlGroupOf(*tile));
        tilesByFader.remove(faderOf(*tile));
        tilesByVu.remove(vuOf(*tile));
        screenState->operateScreenGroups()->remove(tileId);
        entities()->detach(tileId);
    }
}

void OperateScreenActionHandler::handle(const RelativeFaderAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    // A null id is refused because it could match a tile whose own requested fader id is null.
    if (!screenEventGuards() || !p || p->getId().isNull())
        return;
    if (OperateScreenGroup* tile = groupByRelativeFaderId(p->getId())) {
        updateRelativeFaderFromPayload(*tile->relativeFader(), *p);
        updateGroupVisibility(*screenState, *tile);
    }
}

void OperateScreenActionHandler::handle(const VuAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!screenEventGuards() || !p || p->getId().isNull())
        return;
    if (OperateScreenGroup* tile = groupByVuId(p->getId())) {
        updateVuFromPayload(*tile->vU(), *p);
        updateGroupVisibility(*screenState, *tile);
    }
}

void OperateScreenActionHandler::handle(const SceneAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!screenEventGuards() || !p)
        return;
    OperateScreenSystemPreset* active = screenState->activeSystemPreset();
    // The id is set before the preset is requested: the preset handler fills in the active label
    // and description only if this id matches the preset's.
    active->setSystemPresetServerId(p->getSelected());
    screenState->setGpi1PresetServerId(p->getGpi1Preset());
    screenState->setGpi2PresetServerId(p->getGpi2Preset());
    if (!p->getSelected().isNull()) {
        api->getSystemPreset(p->getSelected());
    } else {
        // No scene plays: none is named.
        active->setLabel(QString());
        active->setDescription(QString());
    }
}

void OperateScreenActionHandler::handle(const SystemPresetAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!screenEventGuards() || !p)
        return;
    if (p->getIndex() == 0 && p->getName().isEmpty())
        return;
    // The payload's index picks the slot directly, so index 3 fills the slot labelled U4. An index
    // without a slot ends the handling here, before the active preset is looked at. The slot keeps
    // its U label; the preset's name goes only to the active preset.
    OperateScreenSystemPreset* slot = systemPresetByIndex(p->getIndex());
    if (!slot)
        return;
    slot->setSystemPresetServerId(p->getId());
    slot->setCanRecall(!p->getEmpty());
    slot->setDescription(p->getDescription());
    slot->setWarning(p->getWarning());
    OperateScreenSystemPreset* active = screenState->activeSystemPreset();
    if (active->systemPresetServerId() == p->getId()) {
        active->setLabel(p->getName());
        active->setDescription(p->getDescription());
    }
}

void OperateScreenActionHandler::handle(const SetControlGroupMuteAction& action)
{
    if (!screenGuards())
        return;
    if (OperateScreenGroup* tile = groupByRelativeFaderId(action.relativeFaderId)) {
        sendControlGroupMute(*api, *tile->relativeFader(), action.mute);
    }
}

void OperateScreenActionHandler::handle(const SetControlGroupGainAction& action)
{
    if (!screenGuards())
        return;
    if (OperateScreenGroup* tile = groupByRelativeFaderId(action.relativeFaderId)) {
        sendControlGroupGain(*api, *tile->relativeFader(), action.gain);
    }
}

void OperateScreenActionHandler::handle(const ResolveGroupErrorsAction& action)
{
    if (!screenGuards())
        return;
    api->resolveControlGroupErrors(action.controlGroupId);
}

void OperateScreenActionHandler::handle(const StoreSystemPresetAction& action)
{
    if (!screenGuards())
        return;
    api->storeSystemPreset(action.systemPresetServerId, action.description, action.gpi);
}

void OperateScreenActionHandler::handle(const RecallSystemPresetAction& action)
{
    if (!screenGuards())
        return;
    // The tiles are rebuilt from the recalled state's events as on entry; the slots stay.
    screenState->setShowContent(false);
    // The old tiles go before the recall is sent, so that the events that follow build new ones
    // instead of updating those of the previous state.
    dropTiles();
    screenState->setExpectedGroupCount(UnknownGroupCount);
    api->recallSystemPreset(action.systemPresetServerId);
    requestGroups();
    api->indexSystemPresets();
    dispatch(ResetProjectSpaceAction());
}

void OperateScreenActionHandler::handle(const ClearSystemPresetAction& action)
{
    if (!screenGuards())
        return;
    api->clearSystemPreset(action.systemPresetServerId);
    screenState->setShowPresets(false);
}

} // namespace pelko::client
