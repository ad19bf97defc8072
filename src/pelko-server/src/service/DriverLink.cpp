// The live bindings' view of the Pelko driver: every call is the driver's own.

#include <pelko-server/service/DriverLink.h>

namespace pelko::server {

namespace {

using quibel::devices::pelko::PelkoDriver;

// Adapts a PelkoDriver to IDriverLink by plain forwarding. Most overrides are generated from the
// signal and setter lists, so a new entry there needs a method of the matching name in the driver.
class PelkoDriverLink final : public IDriverLink {
public:
    explicit PelkoDriverLink(std::shared_ptr<PelkoDriver> driver)
        : m_driver(std::move(driver))
    {
    }

// Shape selects both the leading parameters and the names passed on. No comma is written after
// either, so those macros have to bring their own.
#define PELKO_LINK_FORWARD_SIGNAL(Name, Shape, V)                                                  \
    boost::signals2::connection on##Name##ValueChanged(QUIBEL_PELKO_ARGS_##Shape const ValueSlot<V>& slot) override \
    {                                                                                              \
        return m_driver->on##Name##ValueChanged(PELKO_LINK_NAMES_##Shape slot);                    \
    }
#define PELKO_LINK_FORWARD_SETTER(Name, Shape, V)                                                  \
    bool set##Name(QUIBEL_PELKO_ARGS_##Shape V value) override                                     \
    {                                                                                              \
        return m_driver->set##Name(PELKO_LINK_NAMES_##Shape std::move(value));                     \
    }
    PELKO_LINK_SIGNALS(PELKO_LINK_FORWARD_SIGNAL)
    PELKO_LINK_SETTERS(PELKO_LINK_FORWARD_SETTER)
#undef PELKO_LINK_FORWARD_SETTER
#undef PELKO_LINK_FORWARD_SIGNAL

    boost::signals2::connection onDeviceStateChanged(const StateSlot& slot) override
    {
        return m_driver->onDeviceStateChanged(slot);
    }
    std::string getDevice() override { return m_driver->getDevice(); }

private:
    // Shared ownership: the driver lives at least as long as a link to it.
    std::shared_ptr<PelkoDriver> m_driver;
};

} // namespace

IDriverLink::~IDriverLink() = default;

// A driver that already implements the interface is returned itself. A PelkoDriver gets a new
// wrapper on each call, so two links to the same driver are different objects and must not be
// compared by pointer. A null or unrelated driver gives null.
DriverLinkPtr linkOf(const DriverPtr& driver)
{
    if (auto own = std::dynamic_pointer_cast<IDriverLink>(driver))
        return own;
    if (auto pelko = std::dynamic_pointer_cast<PelkoDriver>(driver))
        return std::make_shared<PelkoDriverLink>(std::move(pelko));
    return DriverLinkPtr();
}

} // namespace pelko::server
