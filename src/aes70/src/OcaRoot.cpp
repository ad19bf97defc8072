/*
 * Routes incoming notifications to local objects by object number. The root block keeps the table
 * of members, and Deliver passes a notification to the one it targets. An event handler then
 * checks the method ID, wraps the event parameters in a reader and calls OnEvent, which derived
 * handlers override.
 */
#include <aes70/OcaMethods.h>
#include <aes70/OcaRoot.h>

OcaRoot::OcaRoot(OcaONo objectNumber, OcaBoolean lockable, const OcaString& role)
    : m_objectNumber(objectNumber), m_lockable(lockable), m_role(role)
{
}

OcaRoot::~OcaRoot() = default;

const OcaClassID& OcaRoot::GetClassID() const { return OcaClassIDs::Root; }

void OcaRoot::OnNotification(OcaSessionID, const Ocp1Notification&) {}

OcaMethodID OcaEventHandler::GetOnEventMethodID() { return OcaMethods::EventHandlerOnEvent; }

const OcaClassID& OcaEventHandler::GetClassID() const { return OcaClassIDs::EventHandler; }

void OcaEventHandler::OnNotification(OcaSessionID session, const Ocp1Notification& notification)
{
    if (notification.methodId != GetOnEventMethodID())
        return;
    // The reader works on the notification's own bytes, so it is valid only during this call.
    Ocp1Reader reader(notification.eventParameters);
    OnEvent(session, notification.context, notification.event, reader);
}

void OcaEventHandler::OnEvent(OcaSessionID, const OcaBlob&, const OcaEvent&, IOcaReader&) {}

OcaBlock::OcaBlock() : OcaRoot(OCA_ROOT_BLOCK_ONO, false, "Root") {}

OcaBlock& OcaBlock::GetRootBlock()
{
    // Built on first use, and C++ makes that initialisation thread-safe.
    static OcaBlock root;
    return root;
}

const OcaClassID& OcaBlock::GetClassID() const { return OcaClassIDs::Block; }

bool OcaBlock::AddObject(OcaRoot& object)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The block's own number is reserved.
    if (object.GetObjectNumber() == GetObjectNumber())
        return false;
    // A number already taken keeps its first object and yields false. Only an address is passed
    // in, so remove the object before destroying it.
    return m_members.emplace(object.GetObjectNumber(), &object).second;
}

bool OcaBlock::RemoveObject(OcaONo objectNumber)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_members.erase(objectNumber) == 1;
}

bool OcaBlock::HasObject(OcaONo objectNumber) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_members.count(objectNumber) == 1;
}

bool OcaBlock::Deliver(OcaSessionID session, const Ocp1Notification& notification)
{
    // Held during the call, so a member cannot be removed while it handles the notification.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The mutex is recursive, so a handler may add or remove members from within its callback.
    auto it = m_members.find(notification.targetONo);
    if (it == m_members.end())
        return false;
    it->second->OnNotification(session, notification);
    return true;
}
