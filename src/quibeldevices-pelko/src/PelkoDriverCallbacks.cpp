// What the driver does with the values its run loop reads: the change callbacks that publish
// them and the checks that hold short-lived flags long enough to be seen.

#include "PelkoDriverTemplates.h"

#include <cstring>

namespace quibel::devices::pelko {

namespace {

constexpr std::int64_t kNsPerMs = 1000000;
constexpr std::uint16_t kMeterStatusBit6 = 0x0040;

// Bits of the derived channel flag word, in the order of DebounceTimes::Channel::flagBits,
// with their hold times in whole milliseconds.
struct HeldBit {
    // Position of the flag in the derived 32-bit word.
    unsigned int bit;
    // Index into DebounceTimes::Channel::flagBits, where the time the bit was last seen set is
    // stored.
    std::size_t slot;
    std::int64_t holdMs;
};
// Bit 28 has no entry, so checkSupermeterDebounceTimes passes it on without holding it.
constexpr HeldBit kHeldChannelBits[] = {
    {23, 0, 500}, {27, 4, 500}, {26, 3, 500}, {25, 2, 500}, {24, 1, 500},
    {31, 7, 1000}, {29, 5, 1000}, {30, 6, 1000},
};

std::uint32_t channelFlagWord(const SUPERMETER::CHANNEL& block)
{
    // Bits 29 and 30 each need two status bits at once. With the status bytes zero, 0x01C0
    // contains both 0x0140 and 0x00C0 and gives 0x60000000, while 0x0040 alone gives 0.
    const std::uint16_t s = block.statusWord;
    std::uint32_t word = 0;
    const auto set = [&word](unsigned int bit, bool on) {
        if (on)
            word |= 1u << bit;
    };
    set(23, (s & 0x0020) != 0);
    set(24, block.status[3] != 0);
    set(25, block.status[1] != 0);
    set(26, block.status[2] != 0);
    set(27, block.status[0] != 0);
    set(28, (s & 0x0200) != 0);
    set(29, (s & 0x0140) == 0x0140);
    set(30, (s & 0x00C0) == 0x00C0);
    set(31, (s & 0x001F) != 0 || (s & 0x0800) != 0);
    return word;
}

std::int64_t wholeMs(std::int64_t from, std::int64_t to)
{
    // The division drops the fraction, so a test for <= 500 still holds at 500.9 ms and fails from
    // 501 ms on.
    return (to - from) / kNsPerMs;
}

VUPEAKHOLD peakHold(std::int8_t level, std::int8_t hold)
{
    return VUPEAKHOLD{static_cast<float>(level), static_cast<float>(hold)};
}

} // namespace

void PelkoDriver::test() {}

void PelkoDriver::initCallbacks()
{
    // Each callback runs inside the fetch that found a new value, before the mirror copy.
    const auto connect = [](const auto& slot, auto callback) {
        // Which slots are filled depends on the objects init created, so empty ones are passed
        // over.
        if (slot)
            if (const auto object = slot->object())
                object->changed.connect(callback);
    };
    connect(m_devicesetting[0], [this] { devicesettingChangedCallback(); });
    connect(m_audiblepreset[0], [this] { audiblepresetChangedCallback(); });
    connect(m_supermeter[0], [this] { supermeterChangedCallback(); });
    connect(m_deviceflags[0], [this] { deviceflagsChangedCallback(); });
    connect(m_fingerprint[0], [this] { fingerprintChangedCallback(); });
    connect(m_standbystate[0], [this] { standbystateChangedCallback(); });
    connect(m_find[0], [this] { findChangedCallback(); });
}

void PelkoDriver::devicesettingChangedCallback()
{
    // Takes the newly read value from the link object and hands it to the property's setter. The
    // next four callbacks work the same way for their own values.
    if (m_devicesetting[0])
        m_devicesetting[0]->setValue(fetchObjectValue(*m_devicesetting[0]));
}

void PelkoDriver::audiblepresetChangedCallback()
{
    if (m_audiblepreset[0])
        m_audiblepreset[0]->setValue(fetchObjectValue(*m_audiblepreset[0]));
}

void PelkoDriver::fingerprintChangedCallback()
{
    if (m_fingerprint[0])
        m_fingerprint[0]->setValue(fetchObjectValue(*m_fingerprint[0]));
}

void PelkoDriver::standbystateChangedCallback()
{
    if (m_standbystate[0])
        m_standbystate[0]->setValue(fetchObjectValue(*m_standbystate[0]));
}

void PelkoDriver::findChangedCallback()
{
    if (m_find[0])
        m_find[0]->setValue(fetchObjectValue(*m_find[0]));
}

void PelkoDriver::deviceflagsChangedCallback()
{
    if (!m_deviceflags[0])
        return;
    // The raw setter publishes the 32-bit form when it changed.
    auto& object = *m_deviceflags[0];
    // Stays all zero if the object is not of the expected type, and zero flags are then set.
    DEVICEFLAGS read{};
    if (auto typed = std::dynamic_pointer_cast<common::IObjectT<PelkoData, DEVICEFLAGS>>(object.object()))
        read = typed->fetchValue();
    object.setRawValue(read);
}

void PelkoDriver::supermeterChangedCallback()
{
    detail::Lock lock(mutex);
    // In standby the reading is dropped and blank meters and flags are set in its place. The
    // debounced state decides, so this lasts through the hold time of
    // checkStandbyStateDebounceTimes too.
    if (data.debouncedStandbyState != 0) {
        resetRealtimeData();
        return;
    }
    if (!m_supermeter[0])
        return;
    const SUPERMETER read = fetchObjectValue(*m_supermeter[0]);
    m_supermeter[0]->setValue(read);
    for (unsigned int c = 0; c < 2; ++c) {
        const auto& block = read.channel[c];
        if (m_inputvupeakhold[c])
            m_inputvupeakhold[c]->setValue(peakHold(block.inputLevel, block.inputPeakHold));
        if (m_outputvupeakhold[c])
            m_outputvupeakhold[c]->setValue(peakHold(block.outputLevel, block.outputPeakHold));
        // Derived from the unheld reading; checkSupermeterDebounceTimes adds the hold times later.
        if (m_channelflags[c])
            m_channelflags[c]->setRawValue(CHANNELFLAGS{channelFlagWord(block)});
    }
}

void PelkoDriver::checkSupermeterDebounceTimes()
{
    detail::Lock lock(mutex);
    // Worked on as a copy, so the raw reading in the mirror stays as it was read.
    SUPERMETER working = data.superMeter;
    const std::int64_t now = nowNs();
    if (data.debouncedStandbyState != 0)
        return;
    for (unsigned int c = 0; c < 2; ++c) {
        auto& times = data.debounceTimes.channel[c];
        auto& block = working.channel[c];
        // The impedance published last, repeated below whenever the new one is held back.
        const float held = data.debouncedSuperMeter.channel[c].impedance;
        if (block.statusWord & kMeterStatusBit6) {
            times.meterStatus = now;
            // While the bit is set, a new impedance passes at most once every 1001 ms. After a
            // refresh at 4000 ms, a reading at 5000 ms is held back and one at 5001 ms passes.
            if (wholeMs(times.meterRefresh, now) > 1000)
                times.meterRefresh = now;
            else
                block.impedance = held;
        } else {
            // The bit outlasts its last sighting by 5000 ms: seen at 10000 ms, it is still
            // reported at 15000 ms and gone at 15001 ms.
            if (wholeMs(times.meterStatus, now) <= 5000)
                block.statusWord = static_cast<std::uint16_t>(block.statusWord | kMeterStatusBit6);
            // Tests the word after the line above may have put the bit back, so the impedance
            // stays frozen as long as the bit is reported.
            if ((block.statusWord & kMeterStatusBit6) || wholeMs(times.meterRefresh, now) <= 5000)
                block.impedance = held;
        }
    }
    if (m_debouncedsupermeter[0])
        m_debouncedsupermeter[0]->setValue(working);

    for (unsigned int c = 0; c < 2; ++c) {
        std::uint32_t word = data.channelFlags[c].bits;
        auto& times = data.debounceTimes.channel[c];
        for (const HeldBit& held : kHeldChannelBits) {
            const std::uint32_t mask = 1u << held.bit;
            // Only a bit that is really set renews its time, so a held bit cannot prolong itself.
            // Bit 23 last seen at 2000 ms is reported up to 2500 ms and dropped at 2501 ms.
            if (word & mask)
                times.flagBits[held.slot] = now;
            else if (wholeMs(times.flagBits[held.slot], now) <= held.holdMs)
                word |= mask;
        }
        if (m_debouncedchannelflags[c])
            m_debouncedchannelflags[c]->setRawValue(CHANNELFLAGS{word});
    }
}

void PelkoDriver::checkDeviceflagsDebounceTimes()
{
    detail::Lock lock(mutex);
    DEVICEFLAGS flags = data.deviceFlags;
    const std::int64_t now = nowNs();
    // In standby the flags pass unchanged and the stored time is left alone. Otherwise bit 0 of
    // the first byte is held for 3000 ms after it was last seen.
    if (data.debouncedStandbyState == 0) {
        if (flags.bytes[0] & 0x01)
            data.debounceTimes.deviceFlag = now;
        else if (wholeMs(data.debounceTimes.deviceFlag, now) <= 3000)
            flags.bytes[0] = static_cast<std::uint8_t>(flags.bytes[0] | 0x01);
    }
    if (m_debounceddeviceflags[0])
        m_debounceddeviceflags[0]->setRawValue(flags);
}

void PelkoDriver::checkStandbyStateDebounceTimes()
{
    detail::Lock lock(mutex);
    const std::int64_t now = nowNs();
    const std::uint8_t s = data.standbyState;
    std::uint8_t result = s;
    if (s == 1) {
        // Each sighting of state 1 restarts the hold. If it was last seen at 10000 ms, another
        // state read at 13000 ms still yields 1, and at 13001 ms the new state gets through. The
        // hold applies only while the debounced state is non-zero, so a device that was not in
        // standby is not put there.
        data.debounceTimes.standbyState = now;
    } else if (data.debouncedStandbyState != 0 && now - data.debounceTimes.standbyState < 3001 * kNsPerMs) {
        result = 1;
    }
    if (s == 1)
        result = 1;
    if (m_debouncedstandbystate[0])
        m_debouncedstandbystate[0]->setValue(result);
}

} // namespace quibel::devices::pelko
