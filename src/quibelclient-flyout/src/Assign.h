#pragma once
// The setters' one shape: store a differing value, then notify.

namespace quibel::client::flyout {

template <class Owner, class T, class V>
void assign(Owner* owner, T& member, const V& value, void (Owner::*changed)())
{
    if (member == value)
        return;
    member = value;
    (owner->*changed)();
}

} // namespace quibel::client::flyout
