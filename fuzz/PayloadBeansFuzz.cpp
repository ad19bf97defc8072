// A received payload read the way the client reads it: the first byte picks the bean class, the
// rest is the payload. What must hold: verify never reads outside the bytes; a payload it
// accepts is read into a bean whose fields are all readable, and that bean written again is
// accepted and reads back with the same bits and values.

#include "FuzzSupport.h"

#include "BeanCatalog.h"

#include <QByteArray>

#include <string>

using namespace vesk::fuzz;
using namespace payloadtest;

namespace {

QByteArray describe(const BeanType& bean, const HuxPayload& b)
{
    QByteArray out;
    for (const FieldAccess& f : bean.fields) {
        out += f.has(b) ? '1' : '0';
        // The value's text form, so values compare without caring for their type.
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, QUuid>)
                    out += v.toByteArray();
                else if constexpr (std::is_same_v<T, QString>)
                    out += v.toUtf8().toHex();
                else if constexpr (std::is_same_v<T, QList<QUuid>>)
                    for (const QUuid& id : v)
                        out += id.toByteArray();
                else if constexpr (std::is_arithmetic_v<T>)
                    out += QByteArray(reinterpret_cast<const char*>(&v), int(sizeof v)).toHex();
                else
                    for (const auto& e : v)
                        out += QByteArray(reinterpret_cast<const char*>(&e), int(sizeof e)).toHex();
            },
            f.get(b));
        out += ';';
    }
    return out;
}

} // namespace

VESK_FUZZ_TARGET(payload_beans)
{
    if (size < 1)
        return 0;
    const auto& beans = beanCatalog();
    const BeanType& bean = beans[data[0] % beans.size()];
    // A QByteArray as the Hux client holds a payload frame (its data is aligned for any scalar).
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), int(size - 1));
    if (!bean.verify(bytes))
        return 0;
    auto empty = bean.create();
    const auto read = bean.read(*empty, bytes, ReadWay::CreateFromBytes);
    const QByteArray seen = describe(bean, *read);
    const QByteArray again = read->toByteArray();
    VESK_FUZZ_CHECK(bean.verify(again), "a bean written from an accepted payload is refused");
    const auto back = bean.read(*empty, again, ReadWay::CreateFromBytes);
    VESK_FUZZ_CHECK(describe(bean, *back) == seen, "a bean written again reads back otherwise");
    return 0;
}

VESK_FUZZ_SEEDS(payload_beans)
{
    Seeds seeds;
    const auto& beans = beanCatalog();
    for (std::size_t i = 0; i < beans.size(); ++i) {
        const BeanType& bean = beans[i];
        auto b = bean.create();
        for (const FieldAccess& f : bean.fields) {
            Value value = f.type;
            if (auto* id = std::get_if<QUuid>(&value))
                *id = QUuid("{6f1c2a9e-0b4d-4e8f-9a3c-5d7e1f2a3b4c}");
            if (auto* ids = std::get_if<QList<QUuid>>(&value))
                *ids = {QUuid("{6f1c2a9e-0b4d-4e8f-9a3c-5d7e1f2a3b4c}"), QUuid()};
            if (auto* text = std::get_if<QString>(&value))
                *text = QStringLiteral("Gr\u00fcn");
            f.set(*b, value);
        }
        const QByteArray bytes = b->toByteArray();
        const std::string name = bean.name.substr(bean.name.rfind(':') + 1);
        seeds.push_back({name, std::string(1, char(i)) + std::string(bytes.constData(), std::size_t(bytes.size()))});
    }
    return seeds;
}
