#pragma once
// One property of a framework entity: a pending value set by the server, a confirmed value
// reported by a device, and which of the two is the current one.

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

namespace quibel::server {

template <typename V>
class PropertyCell {
public:
    using Signal = boost::signals2::signal<void(V, bool)>;

    // True when the change signal fired; the caller then fires the entity's field signal.
    bool set(const V& value, bool fromDevice)
    {
        m_pendingIsCurrent = !fromDevice;
        if (fromDevice) {
            // A device repeating what is confirmed already is no change.
            if (value == m_confirmed)
                return false;
            m_confirmed = value;
        } else {
            m_pending = value;
        }
        m_changed(value, fromDevice);
        return true;
    }

    const V& get() const { return m_pendingIsCurrent ? m_pending : m_confirmed; }

    boost::signals2::connection onChanged(const typename Signal::slot_type& slot) { return m_changed.connect(slot); }

private:
    V m_pending{};
    V m_confirmed{};
    bool m_pendingIsCurrent = false;
    Signal m_changed;
};

} // namespace quibel::server
