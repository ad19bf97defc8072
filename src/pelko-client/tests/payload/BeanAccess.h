/*
 * Hides the concrete bean class behind std::function members that take plain HuxPayload
 * references. field() wraps one getter, setter and has-method, and beanType() takes a list of such
 * wrappers and adds lambdas bound to the class B. The lambdas cast down with static_cast, which
 * checks nothing at run time, so a bean may only go to the description built for its own class.
 * The descriptions hold no bean themselves: the caller passes in the beans and the bytes.
 */
#pragma once
// Every bean behind one interface, so one test body runs over all classes: each field's accessors
// with its value as a variant, and the bean's statics and mask operations.

#include <quibelclient-hux/HuxPayload.h>

#include <flatbuffers/flatbuffers.h>

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace payloadtest {

using quibel::client::HuxPayload;

// scalar stands for the eight bool and number alternatives of Value; the other five kinds have one
// alternative each. field() takes the kind as given and does not compare it with the member's
// type.
enum class FieldKind { id, text, ids, doubles, bytes, scalar };

using Value = std::variant<QUuid, QString, QList<QUuid>, QList<double>, QList<quint8>, bool, quint16, int, uint,
                           qint64, quint64, float, double>;

struct FieldAccess {
    std::string name;
    FieldKind kind;
    // Default-constructed by field(), so only the active alternative counts, not the content.
    Value type; // a value of the member's type
    std::function<Value(const HuxPayload&)> get;
    // Throws std::bad_variant_access when the value holds another alternative than the member's
    // type: an int for a quint16 member is not converted.
    std::function<void(HuxPayload&, const Value&)> set;
    std::function<bool(const HuxPayload&)> has;
};

// The ways a bean is made from a finished buffer.
enum class ReadWay { CreateFromBytes, TableConstructor, FromBuffer, BuilderConstructor, FromBuilder };
// Kept by hand: a new ReadWay must be added here too, or loops over this array skip it.
inline const ReadWay AllReadWays[] = {ReadWay::CreateFromBytes, ReadWay::TableConstructor, ReadWay::FromBuffer,
                                      ReadWay::BuilderConstructor, ReadWay::FromBuilder};

struct BeanType {
    std::string name;
    std::string group;
    std::vector<FieldAccess> fields;
    std::function<QSharedPointer<HuxPayload>()> create;
    // The read and readInto lambdas do not call this first, so unknown bytes should pass it before
    // they are read.
    std::function<bool(const QByteArray&)> verify;
    // Reads the bytes of a bean (the builder ways rebuild them from the bean into a builder).
    std::function<QSharedPointer<HuxPayload>(const HuxPayload&, const QByteArray&, ReadWay)> read;
    // fromTable on an existing bean.
    std::function<void(HuxPayload&, const QByteArray&)> readInto;
    std::function<void(HuxPayload&, const HuxPayload&)> merge;
    std::function<void(HuxPayload&)> clearFieldMask;
    std::function<bool(const HuxPayload&)> hasAnyField;
    std::function<bool(const HuxPayload&)> isAnyFieldSet;
};

// M comes from the getter, which must return by value, and has to be an alternative of Value. S is
// deduced apart from it, so a setter may take a const reference.
template <typename C, typename M, typename S>
FieldAccess field(const char* name, FieldKind kind, M (C::*get)() const, void (C::*set)(S), bool (C::*has)() const)
{
    return {name,
            kind,
            Value(M{}),
            [get](const HuxPayload& b) { return Value((static_cast<const C&>(b).*get)()); },
            [set](HuxPayload& b, const Value& v) { (static_cast<C&>(b).*set)(std::get<M>(v)); },
            [has](const HuxPayload& b) { return (static_cast<const C&>(b).*has)(); }};
}

template <typename B>
BeanType beanType(const char* name, const char* group, std::vector<FieldAccess> fields)
{
    BeanType t;
    t.name = name;
    t.group = group;
    t.fields = std::move(fields);
    t.create = [] { return QSharedPointer<HuxPayload>(B::create()); };
    t.verify = [](const QByteArray& bytes) { return B::verify(bytes); };
    // The builder ways use source and ignore bytes; the other three use bytes and ignore source.
    t.read = [](const HuxPayload& source, const QByteArray& bytes, ReadWay way) -> QSharedPointer<HuxPayload> {
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
        flatbuffers::FlatBufferBuilder builder;
        // A builder normally leaves out a scalar equal to its default. Forced defaults store it,
        // so a field set to 0 is not lost on the way through the builder.
        builder.ForceDefaults(true);
        switch (way) {
        case ReadWay::CreateFromBytes:
            return B::create(data);
        case ReadWay::TableConstructor:
            return QSharedPointer<B>::create(flatbuffers::GetRoot<typename B::Table>(data));
        case ReadWay::FromBuffer: {
            auto bean = B::create();
            bean->fromBuffer(data);
            return bean;
        }
        case ReadWay::BuilderConstructor:
            static_cast<const B&>(source).finish(builder);
            return QSharedPointer<B>::create(builder);
        case ReadWay::FromBuilder: {
            static_cast<const B&>(source).finish(builder);
            auto bean = B::create();
            bean->fromBuilder(builder);
            return bean;
        }
        }
        // Reached only with a value outside the enumerators; the result is then a null pointer.
        return {};
    };
    t.readInto = [](HuxPayload& b, const QByteArray& bytes) {
        static_cast<B&>(b).fromTable(
            flatbuffers::GetRoot<typename B::Table>(reinterpret_cast<const std::uint8_t*>(bytes.constData())));
    };
    t.merge = [](HuxPayload& b, const HuxPayload& other) { static_cast<B&>(b).merge(static_cast<const B&>(other)); };
    t.clearFieldMask = [](HuxPayload& b) { static_cast<B&>(b).clearFieldMask(); };
    t.hasAnyField = [](const HuxPayload& b) { return static_cast<const B&>(b).hasAnyField(); };
    t.isAnyFieldSet = [](const HuxPayload& b) { return static_cast<const B&>(b).isAnyFieldSet(); };
    return t;
}

} // namespace payloadtest
