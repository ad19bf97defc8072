#pragma once
// The small value object of a device session: one value reached through a getter and a setter,
// a copy of the last value seen and two change signals. The driver layer has the full value
// objects with parent and child links; the session needs only this much of them.

#include <quibeldevices-vanto/OcaDeviceEx.h>

#include <boost/signals2/signal.hpp>

#include <functional>

namespace quibel::devices::vanto::detail {

template <typename Data, typename T>
class VariableValue {
public:
    using Getter = std::function<const T(const Data&, int, int)>;
    using Setter = std::function<void(Data&, int, int, const T&)>;

    VariableValue(Data& data, Getter getter, Setter setter, int first, int second)
        : m_first(first), m_second(second), m_data(data), m_getter(std::move(getter)), m_setter(std::move(setter))
    {
    }

    T value()
    {
        m_cached = m_getter(m_data, m_first, m_second);
        return m_cached;
    }

    // True when v differed from the current value and was stored; then both signals fire.
    bool setValue(const T& v)
    {
        if (value() == v)
            return false;
        m_cached = v;
        m_setter(m_data, m_first, m_second, v);
        changed();
        valueChanged(v);
        return true;
    }

    boost::signals2::connection onChanged(const typename boost::signals2::signal<void()>::slot_type& slot)
    {
        return changed.connect(slot);
    }
    boost::signals2::connection onValueChanged(const typename boost::signals2::signal<void(T)>::slot_type& slot)
    {
        return valueChanged.connect(slot);
    }

private:
    boost::signals2::signal<void()> changed;
    boost::signals2::signal<void(T)> valueChanged;
    int m_first;
    int m_second;
    Data& m_data;
    Getter m_getter;
    Setter m_setter;
    T m_cached{};
};

} // namespace quibel::devices::vanto::detail
