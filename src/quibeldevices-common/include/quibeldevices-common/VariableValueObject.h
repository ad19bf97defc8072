#pragma once
// How the driver presents one typed value of its mirror: read and written through a getter
// and a setter, announced by two signals, kept consistent with the value objects of the
// enclosing record (parent) and of its members (children) by refreshing along weak links.

#include <quibeldevices-common/IObject.h>
#include <quibeldevices-common/LazySignal.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quibel::devices::common {

class QUIBEL_DEVICES_COMMON_VISIBLE IVariableObject {
public:
    virtual void notifyParent() = 0;
    virtual void notifyChildren() = 0;
    virtual void refreshAndNotifyParent() = 0;
    virtual void refreshAndNotifyChildren() = 0;
    virtual void addChild(std::shared_ptr<IVariableObject> child) = 0;
    virtual ~IVariableObject() = default;
    virtual bool hasObjectFlag(std::uint32_t mask) const = 0;
};

template <typename Data, typename T>
class QUIBEL_DEVICES_COMMON_VISIBLE VariableValueObject : public IVariableObject {
public:
    using Getter = std::function<const T(const Data&, int, int)>;
    using Setter = std::function<void(Data&, int, int, const T&)>;

    // Reads nothing; the creator enters the new object in its parent's children itself.
    VariableValueObject(Data& data, Getter getter, Setter setter, int index1, int index2,
                        const std::shared_ptr<IVariableObject>& parent)
        : m_index1(index1)
        , m_index2(index2)
        , m_data(data)
        , m_getter(std::move(getter))
        , m_setter(std::move(setter))
        , m_parent(parent)
        , m_cached()
    {
    }
    VariableValueObject(const VariableValueObject&) = delete;
    VariableValueObject& operator=(const VariableValueObject&) = delete;
    ~VariableValueObject() override { m_parent.reset(); }

    // The current value; becomes the cached one without any signal.
    T value()
    {
        m_cached = m_getter(m_data, m_index1, m_index2);
        return m_cached;
    }

    // True when the value differed and was stored. Queues nothing for the amplifier.
    bool setValue(const T& v)
    {
        value();
        if (!detail::differs(v, m_cached))
            return false;
        m_cached = v;
        m_setter(m_data, m_index1, m_index2, v);
        changed();
        valueChanged(v);
        notifyParent();
        notifyChildren();
        return true;
    }

    std::shared_ptr<IObject> object() const { return m_object; }

    // A device object typed over the same Data and T takes this object's accessors, so both
    // reach the same place of the mirror; any other keeps its own.
    void setObject(std::shared_ptr<IObject> object)
    {
        m_object = std::move(object);
        if (auto typed = std::dynamic_pointer_cast<IObjectT<Data, T>>(m_object)) {
            typed->getter = m_getter;
            typed->setter = m_setter;
        }
    }

    void notifyParent() override
    {
        if (auto parent = m_parent.lock())
            parent->refreshAndNotifyParent();
    }

    void notifyChildren() override
    {
        // By index: a refresh may add children behind us.
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            if (auto child = m_children[i].lock())
                child->refreshAndNotifyChildren();
        }
    }

    void refreshAndNotifyParent() override
    {
        if (refresh())
            notifyParent();
    }

    void refreshAndNotifyChildren() override
    {
        if (refresh())
            notifyChildren();
    }

    void addChild(std::shared_ptr<IVariableObject> child) override { m_children.push_back(child); }

    bool hasObjectFlag(std::uint32_t mask) const override { return m_object && (m_object->flags & mask) != 0; }

    boost::signals2::connection onChanged(const typename LazySignal<void()>::slot_type& slot)
    {
        return changed.connect(slot);
    }
    boost::signals2::connection onValueChanged(const typename LazySignal<void(T)>::slot_type& slot)
    {
        return valueChanged.connect(slot);
    }

    LazySignal<void()> changed;
    LazySignal<void(T)> valueChanged;

protected:
    T read() const { return m_getter(m_data, m_index1, m_index2); }

    const int m_index1;
    const int m_index2;
    Data& m_data;
    Getter m_getter;
    Setter m_setter;
    std::shared_ptr<IObject> m_object;
    std::weak_ptr<IVariableObject> m_parent;
    std::vector<std::weak_ptr<IVariableObject>> m_children;
    T m_cached;

private:
    bool refresh()
    {
        T now = read();
        if (!detail::differs(now, m_cached))
            return false;
        m_cached = now;
        changed();
        valueChanged(now);
        return true;
    }
};

} // namespace quibel::devices::common
