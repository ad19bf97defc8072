#pragma once
// The member kinds every client entity is built from. A kind holds its storage and its
// rules and emits the owner's own signal through a member pointer; the owner keeps its
// Q_PROPERTY and signal lines literal (moc reads no templates) and gets its accessors from
// the one-line macros at the end. Signals take scalars by value and the rest by const
// reference (ParamOf), so a signal's type always matches its kind.
//
// A new entity class X (see AmplifierRackSlot.h for plain values, ApplicationState.h for
// lists, ConfigGroupScreenState.h for children and an owned model): derive from
// quibel::client::Entity; per property one Q_PROPERTY line (READ and NOTIFY only, CONSTANT
// for an owned model), one accessor macro line and one member line; signals in the order own
// signals, changed signals in property order, serverValueDelayTimeout; PELKO_ENTITY_CREATE(X);
// the four hooks (PELKO_NO_LISTS / PELKO_NO_CHILDREN where they do nothing); `virtual void
// reset()` as resetMembers(...) in reset order; a screen state adds `static const QString
// ALIAS` (its class name). Beside it: class XProxyListModel : public ProxyListModelOf<X>
// with Q_OBJECT and the inherited constructors. Add X to src/entity/Entities.cmake and its
// expectEntityShape line to tests/EntityTest.cpp.

#include <pelko-client/pelko-client_export.h>

#include <quibelclient-model/EntityContext.h>

#include <QList>
#include <QQmlEngine>
#include <QQmlListProperty>
#include <QStringList>
#include <QTimer>
#include <QVariantList>

#include <algorithm>
#include <functional>
#include <type_traits>
#include <vector>

namespace pelko::client {

template <typename V>
using ParamOf = std::conditional_t<std::is_scalar_v<V>, V, const V&>;

// Texts start empty but not null; everything else value-initialised.
template <typename V>
V initialValue()
{
    if constexpr (std::is_same_v<V, QString>)
        return QStringLiteral("");
    else
        return V();
}

template <typename T>
using WeakRow = quibel::client::EntityProxyContainer<T, QWeakPointer<T>>;

// The one way entities are made: object and counts in one allocation, shared-from-this set.
template <typename T>
QSharedPointer<T> makeEntity(const QUuid& id)
{
    QSharedPointer<T> entity = QSharedPointer<T>::create(id, nullptr);
    // QML reads entities through properties, lists and models; its collector must never own one.
    QQmlEngine::setObjectOwnership(entity.data(), QQmlEngine::CppOwnership);
    return entity;
}

// Calls reset() on each member in the given order (values signal, children reset).
template <typename... Members>
void resetMembers(Members&... members)
{
    (members.reset(), ...);
}

// Equality is the type's own: exact for numbers (a NaN always differs, 0.0 equals -0.0),
// by content for texts (null equals empty) and lists, by value for uuids.
template <typename Owner, typename V>
class PlainValue {
public:
    using Signal = void (Owner::*)(ParamOf<V>);

    PlainValue(Owner* owner, Signal changed, V initial = initialValue<V>())
        : m_owner(owner)
        , m_changed(changed)
        , m_value(initial)
        , m_initial(initial)
    {
    }

    V get() const { return m_value; }
    void set(ParamOf<V> value)
    {
        if (value == m_value)
            return;
        m_value = value;
        (m_owner->*m_changed)(m_value);
    }
    // Back to the initial value, signalled whether or not it changed.
    void reset()
    {
        m_value = m_initial;
        (m_owner->*m_changed)(m_value);
    }

private:
    Owner* m_owner;
    Signal m_changed;
    V m_value;
    V m_initial;
};

// The uuid of the server object a state shows: requested first, confirmed when its data comes.
template <typename Owner>
class ServerId {
public:
    using Signal = void (Owner::*)(const QUuid&);

    ServerId(Owner* owner, Signal changed)
        : m_owner(owner)
        , m_changed(changed)
    {
    }

    QUuid confirmed() const { return m_confirmed; }
    QUuid requested() const { return m_requested; }
    bool pending() const { return m_requested != m_confirmed; }

    // No signal: QML learns of the new id with the confirmation.
    bool request(const QUuid& id)
    {
        if (id == m_requested)
            return false;
        m_requested = id;
        return true;
    }
    // False for a stale answer (not the requested id); true otherwise, signalling once.
    bool confirm(const QUuid& id)
    {
        if (id != m_requested)
            return false;
        if (m_confirmed != m_requested) {
            m_confirmed = m_requested;
            (m_owner->*m_changed)(m_confirmed);
        }
        return true;
    }
    void reset()
    {
        m_requested = QUuid();
        m_confirmed = QUuid();
    }

private:
    Owner* m_owner;
    Signal m_changed;
    QUuid m_requested;
    QUuid m_confirmed;
};

// A value the user edits and the server echoes: server values are held back until the
// interval after the last edit has passed, then the latest one wins.
template <typename Owner, typename V>
class DelayedValue {
public:
    using Signal = void (Owner::*)(ParamOf<V>);

    DelayedValue(Owner* owner, Signal changed, int intervalMs, V initial = initialValue<V>())
        : m_owner(owner)
        , m_changed(changed)
        , m_shown(initial)
        , m_server(initial)
        , m_initial(initial)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(intervalMs);
        // The owner is the context: the connection dies with the entity.
        QObject::connect(&m_timer, &QTimer::timeout, owner, [this] { timeout(); });
    }

    V get() const { return m_shown; }
    bool holding() const { return m_timer.isActive(); }

    void set(ParamOf<V> value)
    {
        if (value == m_shown)
            return;
        m_shown = value;
        emitChanged();
        m_timer.start();
    }
    void setFromServer(ParamOf<V> value, bool force)
    {
        if (force) {
            m_shown = value;
            m_server = value;
            m_timer.stop();
            emitChanged();
            return;
        }
        if (value == m_server)
            return;
        m_server = value;
        if (m_timer.isActive())
            return;
        m_shown = value;
        emitChanged();
    }
    void reset()
    {
        m_shown = m_initial;
        m_server = m_initial;
        m_timer.stop();
        emitChanged();
    }

private:
    void emitChanged() { (m_owner->*m_changed)(m_shown); }
    void timeout()
    {
        if (m_server == m_shown)
            return;
        m_shown = m_server;
        emitChanged();
        Q_EMIT m_owner->serverValueDelayTimeout();
    }

    Owner* m_owner;
    Signal m_changed;
    V m_shown;
    V m_server;
    V m_initial;
    QTimer m_timer;
};

// One refresh at the start of a burst and at most one more when its window closes.
template <typename Owner>
class RefreshThrottle {
public:
    static constexpr int IntervalMs = 150;

    explicit RefreshThrottle(Owner* owner)
        : m_owner(owner)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(IntervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, owner, [this] {
            if (!m_pending)
                return;
            m_pending = false;
            Q_EMIT m_owner->refresh();
        });
    }

    void request()
    {
        if (m_timer.isActive()) {
            m_pending = true;
            return;
        }
        // The window opens before the signal, so a handler that asks again is merged.
        m_timer.start();
        Q_EMIT m_owner->refresh();
    }
    void now()
    {
        m_timer.stop();
        m_pending = false;
        Q_EMIT m_owner->refresh();
    }
    void reset()
    {
        m_pending = false;
        m_timer.stop();
    }

private:
    Owner* m_owner;
    bool m_pending = false;
    QTimer m_timer;
};

// A child entity made with its owner and living as long as it.
template <typename Owner, typename C>
class OwnedChild {
public:
    using Signal = void (Owner::*)();

    OwnedChild(Owner* owner, Signal changed)
        : m_owner(owner)
        , m_changed(changed)
        , m_child(C::create())
    {
    }

    C* get() const { return m_child.data(); }
    QSharedPointer<C> shared() const { return m_child; }
    QUuid id() const { return m_child->getId(); }

    void attachTo(quibel::client::EntityContext* context)
    {
        context->attach(m_child);
        (m_owner->*m_changed)();
    }
    void detachFrom(quibel::client::EntityContext* context)
    {
        context->detach(m_child->getId());
        (m_owner->*m_changed)();
    }
    void reset() { m_child->reset(); }

private:
    Owner* m_owner;
    Signal m_changed;
    QSharedPointer<C> m_child;
};

// A list model made with its owner as QObject parent, so it lives and dies with the entity;
// QML reads it through a CONSTANT property.
template <typename M>
class OwnedModel {
public:
    explicit OwnedModel(QObject* owner)
        : m_model(new M(owner))
    {
    }

    M* get() const { return m_model; }

private:
    M* m_model;
};

// attachChildren / detachChildren: each child in declaration order, its signal after it.
template <typename... Children>
void attachChildrenTo(quibel::client::EntityContext* context, Children&... children)
{
    (children.attachTo(context), ...);
}
template <typename... Children>
void detachChildrenFrom(quibel::client::EntityContext* context, Children&... children)
{
    (children.detachFrom(context), ...);
}

// Sorts rows by the comparator over their resolved entities. Rows that resolve to nothing
// never reach the comparator (it need not order nulls): they go last, in their old order.
template <typename T>
void sortRows(QList<WeakRow<T>>& rows, const std::function<bool(const T*, const T*)>& lessThan)
{
    struct Resolved {
        WeakRow<T> row;
        QSharedPointer<T> entity;
    };
    std::vector<Resolved> items;
    items.reserve(static_cast<size_t>(rows.size()));
    for (WeakRow<T>& row : rows) {
        QSharedPointer<T> entity = row.get(); // fills the stored row's cache first
        items.push_back({row, entity});
    }
    const auto firstDead = std::stable_partition(items.begin(), items.end(),
                                                 [](const Resolved& r) { return !r.entity.isNull(); });
    std::sort(items.begin(), firstDead, [&](const Resolved& a, const Resolved& b) {
        return lessThan(a.entity.data(), b.entity.data());
    });
    rows.clear();
    for (const Resolved& r : items)
        rows.append(r.row);
}

// When a list tells QML of a change: at once, or once on the next turn of the event loop and
// then only if its rows differ from those QML last heard of. A burst of events thus rebuilds a
// screen's delegates once, and not at all when the same entities come back. QML may read the
// list in between (a screen made then): that read is what it last heard of, so it is told.
enum class Tell { Now, Later };

// An entity-owned list of references offered to QML as a read-only list property.
// Rows are matched by the uuid they were added with, whether or not it resolves now.
template <typename Owner, typename T>
class EntityList {
public:
    using Row = WeakRow<T>;
    using Signal = void (Owner::*)();
    using LessThan = std::function<bool(const T*, const T*)>;

    EntityList(Owner* owner, Signal changed)
        : m_owner(owner)
        , m_changed(changed)
    {
    }

    QQmlListProperty<T> property()
    {
        return QQmlListProperty<T>(m_owner, this, &EntityList::qmlCount, &EntityList::qmlAt);
    }
    QList<Row> rows() const { return m_rows; }
    int size() const { return m_rows.size(); }

    // The entity of row i, resolved on a copy (the stored row's cache stays as it is).
    T* at(int i) const
    {
        if (i < 0 || i >= m_rows.size())
            return nullptr;
        Row copy = m_rows.at(i);
        return copy.get().data();
    }

    void add(quibel::client::EntityProvider* provider, const QUuid& id, Tell tell = Tell::Now)
    {
        if (indexOf(id) >= 0)
            return;
        m_rows.append(Row(id, provider));
        changed(tell);
    }
    // Signals also when nothing was listed under the id.
    void remove(const QUuid& id, Tell tell = Tell::Now)
    {
        const int i = indexOf(id);
        if (i >= 0)
            m_rows.removeAt(i);
        changed(tell);
    }
    void clear(Tell tell = Tell::Now)
    {
        m_rows.clear();
        changed(tell);
    }
    // Replaces the rows in the given order, without a duplicate test; they resolve through
    // the provider of the last attach, none while detached.
    void setIds(const QList<QUuid>& ids, Tell tell = Tell::Now)
    {
        m_rows.clear();
        for (const QUuid& id : ids)
            m_rows.append(Row(id, m_provider));
        changed(tell);
    }
    void sort(const LessThan& lessThan, Tell tell = Tell::Now)
    {
        sortRows<T>(m_rows, lessThan);
        changed(tell);
    }

    // From the owner's attached / detached hooks.
    void setProvider(quibel::client::EntityProvider* provider)
    {
        m_provider = provider;
        for (Row& row : m_rows)
            row.setProvider(provider);
    }

private:
    void changed(Tell tell)
    {
        if (tell == Tell::Now) {
            announce();
            return;
        }
        if (m_announcePending)
            return;
        m_announcePending = true;
        // Dropped with the owner, whose member this list is.
        QMetaObject::invokeMethod(
            m_owner,
            [this] {
                m_announcePending = false;
                if (m_readUnannounced || resolved() != m_announced)
                    announce();
            },
            Qt::QueuedConnection);
    }
    void announce()
    {
        m_readUnannounced = false;
        m_announced = resolved();
        (m_owner->*m_changed)();
    }
    // What QML reads of the rows now: the entity of each, or null.
    QList<QWeakPointer<T>> resolved() const
    {
        QList<QWeakPointer<T>> entities;
        entities.reserve(m_rows.size());
        for (int i = 0; i < m_rows.size(); ++i) {
            Row copy = m_rows.at(i);
            entities.append(copy.get().toWeakRef());
        }
        return entities;
    }
    int indexOf(const QUuid& id) const
    {
        for (int i = 0; i < m_rows.size(); ++i) {
            if (m_rows.at(i).id() == id)
                return i;
        }
        return -1;
    }
    static EntityList* self(QQmlListProperty<T>* property)
    {
        if (!qobject_cast<Owner*>(property->object))
            return nullptr;
        return static_cast<EntityList*>(property->data);
    }
    static int qmlCount(QQmlListProperty<T>* property)
    {
        EntityList* list = self(property);
        return list ? list->readByQml().size() : 0;
    }
    static T* qmlAt(QQmlListProperty<T>* property, int i)
    {
        EntityList* list = self(property);
        return list ? list->readByQml().at(i) : nullptr;
    }
    EntityList& readByQml()
    {
        m_readUnannounced = m_readUnannounced || m_announcePending;
        return *this;
    }

    Owner* m_owner;
    Signal m_changed;
    QList<Row> m_rows;
    quibel::client::EntityProvider* m_provider = nullptr;
    QList<QWeakPointer<T>> m_announced;
    bool m_announcePending = false;
    // QML read rows of a change not yet told: it may hold them rather than the announced ones.
    bool m_readUnannounced = false;
};

template <typename... Lists>
void setListProviders(quibel::client::EntityProvider* provider, Lists&... lists)
{
    (lists.setProvider(provider), ...);
}

// A list of option texts, offered to QML as a list of variants.
template <typename Owner>
class OptionList {
public:
    using Signal = void (Owner::*)(const QStringList&);

    OptionList(Owner* owner, Signal changed)
        : m_owner(owner)
        , m_changed(changed)
    {
    }

    QStringList get() const { return m_options; }
    QVariantList variants() const
    {
        QVariantList result;
        result.reserve(m_options.size());
        for (const QString& option : m_options)
            result.append(option);
        return result;
    }
    void set(const QStringList& options)
    {
        if (options == m_options)
            return;
        m_options = options;
        (m_owner->*m_changed)(m_options);
    }
    void reset()
    {
        m_options.clear();
        (m_owner->*m_changed)(m_options);
    }

private:
    Owner* m_owner;
    Signal m_changed;
    QStringList m_options;
};

// A list of numbers, offered to QML as a list of variants. Compared element by element, so
// a list holding a NaN always counts as changed (QList's own == takes shared data as equal).
template <typename Owner>
class NumberList {
public:
    using Signal = void (Owner::*)(const QList<double>&);

    NumberList(Owner* owner, Signal changed)
        : m_owner(owner)
        , m_changed(changed)
    {
    }

    QList<double> get() const { return m_values; }
    QVariantList variants() const
    {
        QVariantList result;
        result.reserve(m_values.size());
        for (double value : m_values)
            result.append(value);
        return result;
    }
    void set(const QList<double>& values)
    {
        if (std::equal(values.cbegin(), values.cend(), m_values.cbegin(), m_values.cend()))
            return;
        m_values = values;
        (m_owner->*m_changed)(m_values);
    }
    void reset()
    {
        m_values.clear();
        (m_owner->*m_changed)(m_values);
    }

private:
    Owner* m_owner;
    Signal m_changed;
    QList<double> m_values;
};

} // namespace pelko::client

// Accessors by member kind. The member is m_<name> (m_<name>ServerId for a server id,
// m_refresh for the throttle); Name is name with a capital first letter.

#define PELKO_ENTITY_CREATE(Class)                                                             \
    static QSharedPointer<Class> create() { return create(QUuid::createUuid()); }            \
    static QSharedPointer<Class> create(const QUuid& id) { return ::pelko::client::makeEntity<Class>(id); }

#define PELKO_NO_CHILDREN                                                                      \
    void attachChildren(::quibel::client::EntityContext*) override {}                        \
    void detachChildren(::quibel::client::EntityContext*) override {}

#define PELKO_NO_LISTS                                                                         \
    void attached(::quibel::client::EntityProvider*) override {}                             \
    void detached() override {}

#define PELKO_PLAIN_VALUE(Type, name, Name)                                                    \
    Type name() const { return m_##name.get(); }                                              \
    void set##Name(::pelko::client::ParamOf<Type> value) { m_##name.set(value); }

#define PELKO_DELAYED_VALUE(Type, name, Name)                                                  \
    Type name() const { return m_##name.get(); }                                              \
    void set##Name(::pelko::client::ParamOf<Type> value) { m_##name.set(value); }             \
    void set##Name##FromServer(::pelko::client::ParamOf<Type> value, bool force)             \
    {                                                                                          \
        m_##name.setFromServer(value, force);                                                  \
    }

#define PELKO_SERVER_ID(name, Name)                                                            \
    QUuid name##ServerId() const { return m_##name##ServerId.confirmed(); }                  \
    QUuid requested##Name##ServerId() const { return m_##name##ServerId.requested(); }       \
    bool is##Name##ServerIdConfirmPending() const { return m_##name##ServerId.pending(); }   \
    bool request##Name##ServerId(const QUuid& id) { return m_##name##ServerId.request(id); } \
    bool confirm##Name##ServerId(const QUuid& id) { return m_##name##ServerId.confirm(id); }

#define PELKO_REFRESH_THROTTLE                                                                 \
    void requestRefresh() { m_refresh.request(); }                                            \
    void refreshNow() { m_refresh.now(); }

#define PELKO_OWNED_CHILD(Class, name, Name)                                                   \
    Class* name() const { return m_##name.get(); }                                            \
    QSharedPointer<Class> get##Name() const { return m_##name.shared(); }                    \
    QUuid name##Id() const { return m_##name.id(); }

#define PELKO_OWNED_MODEL(Class, name)                                                         \
    Class* name() const { return m_##name.get(); }

#define PELKO_OPTION_LIST(name, Name)                                                          \
    QVariantList name() const { return m_##name.variants(); }                                 \
    QStringList get##Name() const { return m_##name.get(); }                                  \
    void set##Name(const QStringList& value) { m_##name.set(value); }

#define PELKO_NUMBER_LIST(name, Name)                                                          \
    QVariantList name() const { return m_##name.variants(); }                                 \
    QList<double> get##Name() const { return m_##name.get(); }                                \
    void set##Name(const QList<double>& value) { m_##name.set(value); }

// Item is the listed class, name the list property (amplifierTypes), Names its capitalised
// form (AmplifierTypes), One the singular used by add and remove (AmplifierType).
#define PELKO_ENTITY_LIST(Item, name, Names, One)                                              \
    QQmlListProperty<Item> name() { return m_##name.property(); }                             \
    QList<::pelko::client::WeakRow<Item>> get##Names() const { return m_##name.rows(); }     \
    void add##One(::quibel::client::EntityProvider* provider, const QUuid& id,               \
                  ::pelko::client::Tell tell = ::pelko::client::Tell::Now)                     \
    {                                                                                          \
        m_##name.add(provider, id, tell);                                                      \
    }                                                                                          \
    void remove##One(const QUuid& id) { m_##name.remove(id); }                                \
    void clear##Names(::pelko::client::Tell tell = ::pelko::client::Tell::Now)                \
    {                                                                                          \
        m_##name.clear(tell);                                                                  \
    }                                                                                          \
    void set##Names(const QList<QUuid>& ids, ::pelko::client::Tell tell = ::pelko::client::Tell::Now) \
    {                                                                                          \
        m_##name.setIds(ids, tell);                                                            \
    }                                                                                          \
    void sort##Names(const std::function<bool(const Item*, const Item*)>& lessThan,          \
                     ::pelko::client::Tell tell = ::pelko::client::Tell::Now)                  \
    {                                                                                          \
        m_##name.sort(lessThan, tell);                                                         \
    }
