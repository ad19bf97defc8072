#pragma once
// Local AES70 objects of the controller node: the object base, event handlers and the root block
// that notifications are delivered through.

#include <aes70/OcaTypes.h>
#include <aes70/Ocp1Message.h>
#include <aes70/aes70_export.h>

#include <map>
#include <mutex>

class AES70_EXPORT OcaRoot {
public:
    OcaRoot(OcaONo objectNumber, OcaBoolean lockable, const OcaString& role);
    virtual ~OcaRoot();
    OcaRoot(const OcaRoot&) = delete;
    OcaRoot& operator=(const OcaRoot&) = delete;

    OcaONo GetObjectNumber() const { return m_objectNumber; }
    OcaBoolean GetLockable() const { return m_lockable; }
    const OcaString& GetRole() const { return m_role; }
    virtual const OcaClassID& GetClassID() const;

    // A notification a device sent to this object (called in the controller's processing pass).
    virtual void OnNotification(OcaSessionID session, const Ocp1Notification& notification);

private:
    OcaONo m_objectNumber;
    OcaBoolean m_lockable;
    OcaString m_role;
};

// A local subscriber: devices call its OnEvent method with the subscriber context and the event.
class AES70_EXPORT OcaEventHandler : public OcaRoot {
public:
    using OcaRoot::OcaRoot;
    static OcaMethodID GetOnEventMethodID();
    const OcaClassID& GetClassID() const override;
    void OnNotification(OcaSessionID session, const Ocp1Notification& notification) override;

protected:
    virtual void OnEvent(OcaSessionID session, const OcaBlob& context, const OcaEvent& event,
                         IOcaReader& eventParameters);
};

// The local root block: holds the objects that notifications can reach.
class AES70_EXPORT OcaBlock : public OcaRoot {
public:
    static OcaBlock& GetRootBlock();
    const OcaClassID& GetClassID() const override;

    // False when the object number is taken (or is the block's own).
    bool AddObject(OcaRoot& object);
    bool RemoveObject(OcaONo objectNumber);
    bool HasObject(OcaONo objectNumber) const;

    // Hands a notification to the member it is addressed to; false when there is none.
    bool Deliver(OcaSessionID session, const Ocp1Notification& notification);

private:
    OcaBlock();
    mutable std::recursive_mutex m_mutex;
    std::map<OcaONo, OcaRoot*> m_members;
};
