#pragma once
// The shapes the property families and the object map are written from, shared by the
// driver's sources.

#include <quibeldevices-pelko/PelkoDriver.h>
#include <quibeldevices-pelko/TBXObject.h>
#include <quibeldevices-pelko/TestObject.h>

#include <quibelcommon-common/Utf8.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

namespace quibel::devices::pelko {

namespace detail {

using Lock = std::lock_guard<std::recursive_mutex>;

// Between the interface type V of a family and the type its value object shows.
template <typename Shown, typename V>
struct Form {
    static Shown in(const V& v) { return v; }
    static V out(const Shown& s) { return s; }
};

// Fixed-width text records: cut after the width or NUL-padded; read up to the first NUL.
template <typename Record>
struct TextForm {
    static constexpr std::size_t kWidth = sizeof(Record::text);
    static Record in(const std::string& text)
    {
        Record record{};
        std::memcpy(record.text, text.data(), std::min(text.size(), kWidth));
        return record;
    }
    static std::string out(const Record& record)
    {
        return quibel::common::utf8::valid(std::string(record.text, ::strnlen(record.text, kWidth)));
    }
};
template <>
struct Form<DEVICE_SETTING::NAME, std::string> : TextForm<DEVICE_SETTING::NAME> {};
template <>
struct Form<DEVICE_PRESET::TITLE, std::string> : TextForm<DEVICE_PRESET::TITLE> {};
template <>
struct Form<REVISION, std::string> : TextForm<REVISION> {};

template <typename VO>
using ShownOf = std::decay_t<decltype(std::declval<VO&>().value())>;

// The signal a value connector attaches to: the converted value of a converter kind, the
// name of a preset-name object, the stored value of any other.
template <typename D, typename T>
auto& valueSignal(common::VariableValueObject<D, T>& object)
{
    return object.valueChanged;
}
template <typename D, typename R, typename T>
auto& valueSignal(common::ConverterVariableValueObject<D, R, T>& object)
{
    return object.convertedValueChanged;
}
inline auto& valueSignal(DeviceSettingPresetObject& object)
{
    return object.presetNameChanged;
}

template <typename D, typename T>
std::pair<D*, T*> valueTypes(common::VariableValueObject<D, T>*);
// The root and stored type of a value object class.
template <typename VO>
using RootOf = std::remove_pointer_t<typename decltype(valueTypes(static_cast<VO*>(nullptr)))::first_type>;
template <typename VO>
using StoredOf = std::remove_pointer_t<typename decltype(valueTypes(static_cast<VO*>(nullptr)))::second_type>;

// A user or factory title passes through text: the bytes after the first NUL are dropped.
inline DEVICE_PRESET::TITLE normalisedTitle(const DEVICE_PRESET::TITLE& title)
{
    DEVICE_PRESET::TITLE out{};
    std::memcpy(out.text, title.text, ::strnlen(title.text, sizeof(title.text)));
    return out;
}

// A meter level is a signed whole-dB byte. A set keeps the integer part, wrapped into a byte;
// what no integer holds (NaN, infinities) is stored as 0.
inline std::int8_t meterByte(float level)
{
    if (!std::isfinite(level))
        return 0;
    const auto wrapped = static_cast<int>(std::fmod(std::trunc(static_cast<double>(level)), 256.0));
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(wrapped & 0xFF));
}

// A local sub-value of a network driver whose bytes travel inside a blob of the amplifier.
class CarriedValue {
public:
    virtual ~CarriedValue() = default;
    virtual std::shared_ptr<common::IObject> carrier() const = 0;
};

template <typename Data, typename T>
class QUIBEL_DEVICES_COMMON_VISIBLE CarriedTestObjectT : public TestObjectT<Data, T>, public CarriedValue {
public:
    CarriedTestObjectT(Data& data, const std::uint16_t& session, std::uint32_t objectNumber, std::uint32_t flags,
                       int index1, int index2, std::shared_ptr<common::IObject> carrier)
        : TestObjectT<Data, T>(data, session, objectNumber, flags, index1, index2), m_carrier(std::move(carrier))
    {
    }
    std::shared_ptr<common::IObject> carrier() const override { return m_carrier; }

private:
    std::shared_ptr<common::IObject> m_carrier;
};

// Queues a changed object and, for a carried sub-value, the blob that carries it.
inline void pushChange(PelkoDriver& driver, const std::shared_ptr<common::IObject>& device)
{
    if (!device)
        return;
    driver.pushWrite(device);
    if (const auto* carried = dynamic_cast<const CarriedValue*>(device.get()))
        driver.pushWrite(carried->carrier());
}

} // namespace detail

template <typename Root, typename T>
struct PelkoDriver::Access {
    typename common::VariableValueObject<Root, T>::Getter get;
    typename common::VariableValueObject<Root, T>::Setter set;
};

// A parameter of the serial link; address 0 marks an object that stays in the driver.
struct PelkoDriver::Tbx {
    std::uint16_t address;
    std::uint32_t objectId;
    std::uint32_t subIndex;
    std::uint32_t flags;
};

template <typename Slot, std::size_t N>
Slot* PelkoDriver::slotAt(std::array<Slot, N>& table, unsigned int index)
{
    return index < N ? &table[index] : nullptr;
}

template <typename Slot, std::size_t N>
Slot* PelkoDriver::slotAt(std::array<Slot, N>& table, unsigned int channel, unsigned int band, unsigned int bands)
{
    if (channel >= 2 || band >= bands)
        return nullptr;
    return slotAt(table, channel * bands + band);
}

template <typename VO, typename V>
bool PelkoDriver::setProperty(std::shared_ptr<VO>* slot, const V& value)
{
    if (!slot || !*slot)
        return false;
    VO& object = **slot;
    bool changed = false;
    std::shared_ptr<common::IObject> device;
    {
        // The read, the compare, the write and the walk through the tree as one step.
        detail::Lock lock(mutex);
        changed = object.setValue(detail::Form<detail::ShownOf<VO>, V>::in(value));
        if (changed)
            device = object.object();
        // Queued under the same lock: a read-back cannot slip in between and undo the change.
        detail::pushChange(*this, device);
    }
    return changed;
}

template <typename V, typename VO>
V PelkoDriver::getProperty(std::shared_ptr<VO>* slot)
{
    if (!slot || !*slot)
        return common::detail::initialConverted<V>();
    detail::Lock lock(mutex);
    return detail::Form<detail::ShownOf<VO>, V>::out((*slot)->value());
}

template <typename VO>
boost::signals2::connection PelkoDriver::connectChanged(std::shared_ptr<VO>* slot, const ChangedSlot& target)
{
    if (!slot || !*slot)
        return {};
    return (*slot)->changed.connect(target);
}

template <typename V, typename VO>
boost::signals2::connection PelkoDriver::connectValue(std::shared_ptr<VO>* slot, const ValueSlot<V>& target)
{
    if (!slot || !*slot)
        return {};
    auto& signal = detail::valueSignal(**slot);
    using Signal = std::decay_t<decltype(signal)>;
    if constexpr (std::is_same_v<Signal, common::LazySignal<void(V)>>) {
        return signal.connect(target);
    } else {
        // A text family announces its record: the slot receives it as text.
        using Shown = detail::ShownOf<VO>;
        return signal.connect([target](const Shown& shown) { target(detail::Form<Shown, V>::out(shown)); });
    }
}

// place(root, a, b) names the bytes a set writes, so that a mark of the saved files keeps just
// the file they lie in. Every write into the mirror comes through here, the amplifier's too.
template <typename Root, typename T, typename Get, typename Set, typename Place>
PelkoDriver::Access<Root, T> PelkoDriver::access(Get get, Set set, Place place)
{
    return {[this, get](const Root& root, int a, int b) -> const T {
                detail::Lock lock(mutex);
                return get(root, a, b);
            },
            [this, set, place](Root& root, int a, int b, const T& v) {
                detail::Lock lock(mutex);
                if (!m_marks.empty()) {
                    const std::pair<const void*, std::size_t> written = place(root, a, b);
                    keepSavedFilesAt(written.first, written.second);
                }
                set(root, a, b, v);
            }};
}

// A setter of its own may write anywhere in its root.
template <typename Root, typename T, typename Get, typename Set>
PelkoDriver::Access<Root, T> PelkoDriver::access(Get get, Set set)
{
    return access<Root, T>(std::move(get), std::move(set), [](const Root& root, int, int) {
        return std::pair<const void*, std::size_t>(&root, sizeof root);
    });
}

// ref(root, a, b) names the place, for a const and a mutable root alike.
template <typename Root, typename T, typename Ref>
PelkoDriver::Access<Root, T> PelkoDriver::field(Ref ref)
{
    return access<Root, T>([ref](const Root& root, int a, int b) -> T { return ref(root, a, b); },
                           [ref](Root& root, int a, int b, const T& v) { ref(root, a, b) = v; },
                           [ref](Root& root, int a, int b) {
                               auto& place = ref(root, a, b);
                               return std::pair<const void*, std::size_t>(&place, sizeof place);
                           });
}

// A field of `mask` at `shift` in the word ref names; the word's other bits are kept.
template <typename Root, typename T, typename Ref>
PelkoDriver::Access<Root, T> PelkoDriver::bits(Ref ref, unsigned int wordShift, unsigned int wordMask)
{
    // Kept in 16 bits, so each accessor fits a std::function's own buffer: a driver has some
    // hundred of them, each copied into its device object.
    const auto shift = static_cast<std::uint16_t>(wordShift);
    const auto mask = static_cast<std::uint16_t>(wordMask);
    return access<Root, T>(
        [ref, shift, mask](const Root& root, int a, int b) -> T {
            return static_cast<T>((static_cast<unsigned int>(ref(root, a, b)) >> shift) & mask);
        },
        [ref, shift, mask](Root& root, int a, int b, const T& v) {
            auto& word = ref(root, a, b);
            using Word = std::remove_reference_t<decltype(word)>;
            const unsigned int kept = static_cast<unsigned int>(word) & ~(static_cast<unsigned int>(mask) << shift);
            word = static_cast<Word>(kept | ((static_cast<unsigned int>(v) & mask) << shift));
        },
        [ref](Root& root, int a, int b) {
            auto& word = ref(root, a, b);
            return std::pair<const void*, std::size_t>(&word, sizeof word);
        });
}

template <typename VO, std::size_t N, typename Root, typename T>
std::shared_ptr<VO> PelkoDriver::addObject(std::array<std::shared_ptr<VO>, N>& table, std::size_t at, Root& root,
                                           Access<Root, T> accessors, int index1, int index2,
                                           const std::shared_ptr<common::IVariableObject>& parent,
                                           std::shared_ptr<common::IObject> shared)
{
    static_assert(std::is_same_v<detail::RootOf<VO>, Root> && std::is_same_v<detail::StoredOf<VO>, T>);
    auto object = std::make_shared<VO>(root, std::move(accessors.get), std::move(accessors.set), index1, index2,
                                       parent);
    table.at(at) = object;
    if (parent)
        parent->addChild(object);
    object->setObject(std::move(shared));
    objects.push_back(object->object());
    return object;
}

template <typename VO, std::size_t N, typename Root, typename T>
std::shared_ptr<VO> PelkoDriver::addObject(std::array<std::shared_ptr<VO>, N>& table, std::size_t at, Root& root,
                                           Access<Root, T> accessors, int index1, int index2,
                                           const std::shared_ptr<common::IVariableObject>& parent, const Tbx& tbx)
{
    auto device = std::make_shared<tbx::TBXObjectT<Root, T>>(root, tbx.address, tbx.objectId, tbx.subIndex,
                                                              tbx.flags, index1, index2);
    return addObject(table, at, root, std::move(accessors), index1, index2, parent, std::move(device));
}

// The accessor makers both channel maps are written with, for use inside a member of the
// driver (they call its private makers). On the audible preset: a float, a bit field as bool
// or as a code, a crossover type (the low byte on reading, the code zero-extended on writing);
// on the meter block: a level byte shown as a float. c is the channel, b the band.
#define QUIBEL_PELKO_CHANNEL_ACCESSORS                                                                           \
    const auto flt = [this](auto ref) { return field<DEVICE_PRESET, float>(ref); };                             \
    const auto bit = [this](auto ref, unsigned int shift, unsigned int mask) {                                   \
        return bits<DEVICE_PRESET, bool>(ref, shift, mask);                                                      \
    };                                                                                                           \
    const auto code = [this](auto ref, unsigned int shift, unsigned int mask) {                                  \
        return bits<DEVICE_PRESET, unsigned char>(ref, shift, mask);                                             \
    };                                                                                                           \
    const auto lowByte = [this](auto ref) {                                                                      \
        return access<DEVICE_PRESET, unsigned char>(                                                             \
            [ref](const DEVICE_PRESET& r, int c, int b) { return static_cast<unsigned char>(ref(r, c, b) & 0xFF); }, \
            [ref](DEVICE_PRESET& r, int c, int b, const unsigned char& v) { ref(r, c, b) = v; });                \
    };                                                                                                           \
    const auto meter = [this](auto ref) {                                                                        \
        return access<SUPERMETER, float>(                                                                        \
            [ref](const SUPERMETER& r, int c, int b) { return static_cast<float>(ref(r, c, b)); },               \
            [ref](SUPERMETER& r, int c, int b, const float& v) { ref(r, c, b) = detail::meterByte(v); });        \
    };

} // namespace quibel::devices::pelko
