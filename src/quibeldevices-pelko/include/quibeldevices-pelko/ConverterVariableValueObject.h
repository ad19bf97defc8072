#pragma once
// A value object whose value lies in the mirror in the amplifier's packed form Raw and is
// presented as T. It announces T only when the converted value changes.

#include <quibeldevices-common/VariableValueObject.h>

namespace quibel::devices::common {

// The pair of conversions of one (Raw, T); each instance's header specialises it with
// static T toValue(const Raw&), static Raw toRaw(const T&) and static T initial(), the
// converted value a new object starts from.
template <typename Raw, typename T>
struct ValueConversion;

template <typename Data, typename Raw, typename T>
class QUIBEL_DEVICES_COMMON_VISIBLE ConverterVariableValueObject : public VariableValueObject<Data, Raw> {
    using Base = VariableValueObject<Data, Raw>;
    using Conversion = ValueConversion<Raw, T>;

public:
    using Base::Base;

    // Read from the data now; the converted value member is left alone.
    T value() { return Conversion::toValue(Base::value()); }

    // The property API's write path: true when the data changed.
    bool setValue(const T& v)
    {
        if (!Base::setValue(Conversion::toRaw(v)))
            return false;
        if (m_converted == v)
            return true;
        m_converted = v;
        // What was stored, which differs from v where the packed form drops something.
        convertedValueChanged(value());
        this->notifyParent();
        return true;
    }

    // The driver's write path for a value the amplifier reported in packed form.
    bool setRawValue(const Raw& raw)
    {
        if (!Base::setValue(raw))
            return false;
        T now = Conversion::toValue(this->read());
        if (now == m_converted)
            return true;
        m_converted = std::move(now);
        convertedValueChanged(value());
        this->notifyParent();
        return true;
    }

    // Tells the value held once more, changed or not: a listener that could not know it (the
    // amplifier was away) learns it.
    void announce() { convertedValueChanged(m_converted); }

    void refreshAndNotifyParent() override
    {
        T now = Conversion::toValue(this->read());
        if (now == m_converted)
            return;
        m_converted = std::move(now);
        this->changed();
        convertedValueChanged(value());
        this->notifyParent();
    }

    void refreshAndNotifyChildren() override
    {
        T now = Conversion::toValue(this->read());
        if (now == m_converted)
            return;
        m_converted = std::move(now);
        this->changed();
        convertedValueChanged(m_converted);
        this->notifyChildren();
    }

    LazySignal<void(T)> convertedValueChanged;

protected:
    T m_converted = Conversion::initial();
};

} // namespace quibel::devices::common
