/*
 * Turns entities into project-file JSON and back, and into FlatBuffers bytes, with code generated
 * per class from the entity, class and wire tables. JSON is written on two paths that must agree:
 * serialize appends an object to the output array, appendText writes the same keys as text.
 * Reading passes each value through readField, which tests bounds before and after readJson
 * converts, and a refusal throws before an entity is returned. The FlatBuffers side only writes;
 * its serializers keep their builder between calls, so one instance must not run two calls at
 * once. registerAllSerializers hands one pair per class to the database.
 */
#include <pelko-server/serializer/Serializers.h>

#include <pelko-server/entity/Entities.h>
#include <pelko-server/entity/InputBounds.h>
#include <pelko-server/fbs/Pelko_generated.h>
#include <pelko-server/service/LimiterFaderServices.h>
#include <pelko-server/service/VuSettingServices.h>

#include <quibelserver-common/Uuid.h>
#include <quibelserver-database/Database.h>
#include <quibelserver-database/JsonObjectText.h>

#include <nlohmann/json.hpp>

#include <boost/uuid/nil_generator.hpp>
#include <boost/uuid/uuid.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace pelko::server {

namespace {

using nlohmann::json;
using quibel::server::Entity;
using quibel::server::EntityFlatbufferSerializer;
using quibel::server::EntityJsonSerializer;

// A starting size only; the builder grows when a table needs more.
constexpr std::size_t InitialBufferSize = 1024;
// Stands for an unset to-one relation in the file and on the wire. The JSON reader takes a nil id
// as unset again, so the pair round-trips.
const std::string NilIdText = "00000000-0000-0000-0000-000000000000";

template <typename T>
constexpr bool IsUuid = std::is_same_v<T, boost::uuids::uuid>;

// Which keys of the entity table a class's project-file object holds.
template <typename E>
struct JsonKeys {
    // Classes whose column says all or ordered stay with this primary template and hold each key
    // of their table.
    static bool has(const char*) { return true; }
};

#define PELKO_JSON_KEYS_all(Class)
#define PELKO_JSON_KEYS_ordered(Class)
// Specialises the key test to the class's own list. Writers and readers ask the same test, so a
// key missing from the list is neither written nor, when a file has it, read.
#define PELKO_JSON_KEYS_only(Class)                                                                \
    template <>                                                                                    \
    struct JsonKeys<Class> {                                                                       \
        static bool has(const char* key)                                                           \
        {                                                                                          \
            const std::initializer_list<const char*> keys = {PELKO_JSON_ONLY_##Class};             \
            return std::any_of(keys.begin(), keys.end(),                                           \
                               [key](const char* k) { return std::strcmp(k, key) == 0; });         \
        }                                                                                          \
    };
// The third column of a class's row is pasted into the macro name, so all, only and ordered are
// the values that compile.
#define PELKO_JSON_KEYS(Class, visibility, jsonKeys, wire) PELKO_JSON_KEYS_##jsonKeys(Class)
// Has to stay above the first use of JsonKeys for these classes: a specialisation declared after
// the primary was instantiated is ill-formed.
PELKO_SERIALIZED_CLASSES(PELKO_JSON_KEYS)
#undef PELKO_JSON_KEYS

template <typename E>
struct EnumParser;
// Maps the enumeration's type to its own text conversion. The primary template has no body, so
// reading an enumeration that is not in the list fails to compile.
#define PELKO_ENUM_PARSER(Enum, MAX)                                                               \
    template <>                                                                                    \
    struct EnumParser<Enum> {                                                                      \
        static Enum parse(const std::string& text) { return to##Enum(text); }                      \
    };
PELKO_ENUMERATIONS(PELKO_ENUM_PARSER)
#undef PELKO_ENUM_PARSER

// The JSON library accepts booleans as numbers; the project file does not.
[[noreturn]] void throwNotANumber(const json& value)
{
    // Takes the library's type error with its id 302, so a handler for JSON exceptions catches it
    // like the library's own.
    throw json::type_error::create(302, std::string("type must be number, but is ") + value.type_name(), &value);
}

// JSON numbers are finite doubles, but every number reaches the amplifier as a float: one beyond
// a float's range would become infinite there, so the file is refused as for an overflowing number.
template <typename T>
T readFloating(const json& value)
{
    if (!value.is_number())
        throwNotANumber(value);
    // The comparison is negated so that a NaN fails it too. 1e39 is refused, as a float ends near
    // 3.4e38, while 3e38 passes. The limit also holds when T is double.
    const double wide = value.get<double>();
    if (!(std::fabs(wide) <= std::numeric_limits<float>::max()))
        throw json::out_of_range::create(406, "number overflow: " + value.dump() + " is beyond the range of a float",
                                         &value);
    return static_cast<T>(wide);
}

// A floating value is truncated through a clamped 64-bit integer, so a negative one keeps its
// bits as an integer would (-1.5 reads as -1) instead of an undefined cast to unsigned.
template <typename T>
T readInteger(const json& value)
{
    // Asked first because is_number_integer is true for unsigned numbers as well, and a value
    // above the signed 64-bit range has to be fetched as unsigned.
    if (value.is_number_unsigned())
        return static_cast<T>(value.get<std::uint64_t>());
    // The cast to a narrower T keeps the low bits: -1 reads as 4294967295 in an unsigned 32-bit
    // field.
    if (value.is_number_integer())
        return static_cast<T>(value.get<std::int64_t>());
    if (!value.is_number())
        throwNotANumber(value);
    const double truncated = std::trunc(value.get<double>());
    // This double is exact, whereas the largest signed 64-bit integer is not representable as one.
    // Hence the upper test is >= and the lower one <, since -2^63 itself still fits.
    constexpr double limit = 9223372036854775808.0; // 2^63
    // Stays 0 for a NaN, which matches none of the three branches below.
    std::int64_t wide = 0;
    // 1e19 is beyond the limit and becomes 9223372036854775807 instead of reaching an undefined
    // cast.
    if (truncated >= limit)
        wide = std::numeric_limits<std::int64_t>::max();
    else if (truncated < -limit)
        wide = std::numeric_limits<std::int64_t>::min();
    else if (!std::isnan(truncated))
        wide = static_cast<std::int64_t>(truncated);
    // Going through unsigned 64 bits makes the narrowing a plain cut: -1.5 is truncated to -1,
    // whose bits are all ones, and gives 4294967295 for an unsigned 32-bit T.
    return static_cast<T>(static_cast<std::uint64_t>(wide));
}

// The text of a string value without a copy; any other value throws the library's type error.
const std::string& textOf(const json& value)
{
    // The call is made only for its exception. get reports the value's actual type, in the form
    // that the other readers' errors have.
    if (!value.is_string())
        static_cast<void>(value.get<std::string>());
    // The reference points into the value and holds only while that value lives unchanged.
    return value.get_ref<const std::string&>();
}

// Chooses the conversion by the property's type at compile time. The order matters: bool is an
// integral type, so its branch must come before the integer one or true would be rejected as not a
// number.
template <typename T>
T readJson(const json& value)
{
    // An unknown name is not refused here; readField tests the result with isKnown.
    if constexpr (std::is_enum_v<T>)
        return EnumParser<T>::parse(value.get<std::string>());
    else if constexpr (std::is_same_v<T, bool>)
        return value.get<bool>();
    else if constexpr (std::is_integral_v<T>)
        return readInteger<T>(value);
    else if constexpr (std::is_floating_point_v<T>)
        return readFloating<T>(value);
    else if constexpr (IsUuid<T>)
        return quibel::server::UuidFromS(textOf(value));
    else if constexpr (entity::IsList<T>::value) {
        if (!value.is_array())
            return value.get<T>(); // the library's array error
        // Elements pass through readJson one by one, so a list of numbers refuses a boolean or an
        // overflowing element just as a single value would.
        T list;
        for (const auto& element : value)
            list.push_back(readJson<typename T::value_type>(element));
        return list;
    } else
        return value.get<T>();
}

// A value of the file that its entity must not take refuses the file, naming class and key.
[[noreturn]] void refuseValue(const char* className, const char* key, const std::string& why)
{
    throw std::invalid_argument(std::string(className) + " " + key + ": " + why);
}

// A text in a message, cut short: a refused text may be megabytes long.
std::string shownText(const std::string& text)
{
    constexpr std::size_t Shown = 40;
    return "\"" + text.substr(0, Shown) + (text.size() > Shown ? "…\"" : "\"");
}

// Value rules of single keys; those that take more than one key are tested once the entity is
// read (acceptedEntity).
template <typename C, typename T>
bool acceptedValue(const char*, const T&)
{
    return true;
}
// Applies to the double properties of PeakLimiter, of which only the peak threshold is tested; its
// other doubles pass. A new rule for another class or type needs a specialisation of its own, as
// the primary template accepts everything.
template <>
bool acceptedValue<PeakLimiter, double>(const char* key, const double& value)
{
    return std::strcmp(key, PeakLimiter::FIELD_THRESHOLDVPK) != 0 || PeakLimiterService::validThresholdVpk(value);
}

// Classes without a rule across keys end up here. A plain overload for a class is preferred to the
// template, so adding a rule means adding an overload above the serializer definitions.
template <typename C>
void acceptedEntity(const C&)
{
}
// Temperature and unit are judged together, which is possible only once both keys were read:
// either may come first, and one missing from the file takes part with its initial value.
void acceptedEntity(const SystemSetting& setting)
{
    if (!SystemSettingService::validTemperature(setting.getTemperature(), setting.getTemperatureUnit()))
        refuseValue(SystemSetting::CLASS_NAME, SystemSetting::FIELD_TEMPERATURE,
                    std::to_string(setting.getTemperature()) + " is at or below absolute zero");
}

// A key's value as readJson reads it, refused when past the key's bounds: an enumerator that is
// none of the enumeration's names, a text longer than the key holds, a list of more elements
// than a project has, a value no conversion can take.
template <typename C, typename T>
T readField(const json& value, const char* key)
{
    // The size is tested on the stored text, before readJson would copy it. A value that is no
    // string falls through to readJson, whose type error then refuses it.
    if constexpr (std::is_same_v<T, std::string>) {
        if (value.is_string() && value.get_ref<const std::string&>().size() > maxTextBytes(key))
            refuseValue(C::CLASS_NAME, key,
                        "a text of " + std::to_string(value.get_ref<const std::string&>().size()) +
                            " bytes, more than the " + std::to_string(maxTextBytes(key)) + " it may hold");
    } else if constexpr (entity::IsList<T>::value) {
        // Tested before conversion, so an oversized list is refused without building it. A value
        // that is no array is left to readJson's error.
        if (value.is_array() && value.size() > kMaxListElements)
            refuseValue(C::CLASS_NAME, key,
                        "a list of " + std::to_string(value.size()) + " elements, more than " +
                            std::to_string(kMaxListElements));
    }
    T read = readJson<T>(value);
    if constexpr (std::is_enum_v<T>) {
        // textOf cannot throw at this point: readJson has already taken the value as a string.
        if (!isKnown(read))
            refuseValue(C::CLASS_NAME, key, shownText(textOf(value)) + " is none of the enumeration's names");
    }
    // T is deduced from the value read, so a specialisation of acceptedValue is found only if its
    // type is exactly the property's type.
    if (!acceptedValue<C>(key, read))
        refuseValue(C::CLASS_NAME, key, value.dump() + " is out of range");
    return read;
}

// Takes a double so that integer elements of a list convert and count as finite. A list whose
// elements do not convert to double will not compile in putJson or putText.
bool isFinite(double value)
{
    return std::isfinite(value);
}

// A value that JSON cannot hold (NaN, infinite) leaves its key out, so the file stays loadable
// and the property keeps its initial value on the next load.
template <typename T>
void putJson(json& out, const char* key, const T& value)
{
    // Enumerators are stored by name, which is what EnumParser reads back.
    if constexpr (std::is_enum_v<T>)
        out[key] = toString(value);
    else if constexpr (IsUuid<T>)
        out[key] = quibel::server::UuidToS(value);
    else if constexpr (std::is_floating_point_v<T>) {
        if (isFinite(value))
            out[key] = value;
    } else if constexpr (entity::IsList<T>::value) {
        // One element that is not finite leaves out the whole list; dropping just that element
        // would shift the ones after it.
        if (std::all_of(value.begin(), value.end(), [](const auto& v) { return isFinite(v); }))
            out[key] = value;
    } else
        out[key] = value;
}

// putJson's keys and values, written as text: the same key left out, the same bytes for the rest.
template <typename T>
void putText(quibel::server::JsonObjectText& out, const char* key, const T& value)
{
    // Has to follow putJson branch by branch: a type handled differently here would make the text
    // differ from the object form.
    if constexpr (std::is_enum_v<T>)
        out.putString(key, toString(value));
    else if constexpr (IsUuid<T>)
        out.putId(key, value);
    else if constexpr (std::is_same_v<T, std::string>)
        out.putString(key, value);
    else if constexpr (std::is_floating_point_v<T>) {
        // Numbers are formatted through a json value, so they get the library's digits and not
        // those of a second formatter.
        if (isFinite(value))
            out.put(key, json(value));
    } else if constexpr (entity::IsList<T>::value) {
        if (std::all_of(value.begin(), value.end(), [](const auto& v) { return isFinite(v); }))
            out.putList(key, value);
    } else
        out.put(key, json(value));
}

// One writer for every class: a call never nests in another.
quibel::server::JsonObjectText& objectText()
{
    // Kept per thread, so threads do not share a writer and its storage can be reused. The next
    // begin on the same thread starts over, so the text has to be appended before then.
    thread_local quibel::server::JsonObjectText text;
    return text;
}

// Keeps the file's order and does not drop nil or repeated ids; a list that names an entity twice
// is left for ProjectRulesService to refuse.
std::vector<boost::uuids::uuid> readIds(const json& value, const char* className, const char* key)
{
    if (value.is_array() && value.size() > kMaxListElements)
        refuseValue(className, key,
                    "a list of " + std::to_string(value.size()) + " ids, more than " + std::to_string(kMaxListElements));
    // Reached for a non-array only, where get throws the library's type error, so the conversion
    // around it does not run.
    if (!value.is_array())
        return quibel::server::uuidVectorFromStringVector(value.get<std::vector<std::string>>());
    std::vector<boost::uuids::uuid> ids;
    ids.reserve(value.size());
    // textOf throws on an element that is no string, so one bad element refuses the whole list.
    for (const json& element : value)
        ids.push_back(quibel::server::UuidFromS(textOf(element)));
    return ids;
}

// An unset relation is written as the nil id and not left out, so the key is present in each
// object whose class keeps it.
std::string storedIdText(const boost::optional<boost::uuids::uuid>& id)
{
    return id ? quibel::server::UuidToS(*id) : NilIdText;
}

// A reader walks every key (only == nullptr) or picks the one key named.
bool readsKey(const char* only, const char* key)
{
    return !only || std::strcmp(only, key) == 0;
}

// Appending to a value that is neither null nor an array is the library's push_back error.
void append(json* out, json object)
{
    // Without an output the object is dropped. A null output becomes an array with its first
    // object.
    if (out)
        out->push_back(std::move(object));
}

// Clear drops the last table but keeps the memory for the next build. ForceDefaults writes fields
// that equal their schema default as well; without it such a field would be absent from the table,
// and a later mutate call would have no place to write to.
void resetBuilder(flatbuffers::FlatBufferBuilder& builder)
{
    builder.Clear();
    builder.ForceDefaults(true);
}

// Where the root table starts in the builder's finished buffer.
flatbuffers::uoffset_t rootOffset(const flatbuffers::FlatBufferBuilder& builder)
{
    // A finished buffer begins with the offset of its root table, counted from the buffer's start.
    // Keeping this offset and not a pointer lets the patched path find the table again from the
    // builder's current buffer.
    return flatbuffers::ReadScalar<flatbuffers::uoffset_t>(builder.GetBufferPointer());
}

// The bytes are copied out, so later patches in the builder do not reach a message already handed
// over. Without an output nothing is copied.
void copyFinished(const flatbuffers::FlatBufferBuilder& builder, std::vector<std::uint8_t>* out)
{
    if (out)
        out->assign(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
}

// Property values in their wire type: texts and lists as offsets, made before the table starts.
template <typename T>
auto wireValue(flatbuffers::FlatBufferBuilder& builder, const T& value)
{
    // Unsigned values go out as signed ones of the same width with their bits kept: 4294967295
    // travels as -1. Enumerators go as 16-bit numbers here, while the JSON holds their names.
    if constexpr (std::is_same_v<T, std::string>)
        return builder.CreateString(value);
    else if constexpr (entity::IsList<T>::value)
        return builder.CreateVector(value);
    else if constexpr (std::is_enum_v<T>)
        return static_cast<std::int16_t>(value);
    else if constexpr (std::is_same_v<T, std::uint32_t>)
        return static_cast<std::int32_t>(value);
    else if constexpr (std::is_same_v<T, std::uint64_t>)
        return static_cast<std::int64_t>(value);
    else
        return value;
}

// Writes the id text (lower-case, as strId gives it) over the characters of a cached id text,
// so that no text is made per call; false when the cached text is not one of an id.
bool overwriteIdText(flatbuffers::String* cached, const boost::uuids::uuid& id)
{
    // The new text must be exactly as long as the old one, because the bytes behind it do not
    // move. A missing or differently sized text is left untouched, and the caller then builds
    // anew.
    if (!cached || cached->size() != quibel::server::UuidTextLength)
        return false;
    quibel::server::writeUuidText(id, cached->data());
    return true;
}

// A fixed-size value for a field patched in place.
template <typename T>
auto wireScalar(const T& value)
{
    // A text or list would need an offset to newly written data, which patching in place cannot
    // supply, so such a property stops the build.
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "a patched field is a scalar");
    // These conversions must match those of wireValue; otherwise a patched table would carry other
    // values than a freshly built one for the same entity.
    if constexpr (std::is_enum_v<T>)
        return static_cast<std::int16_t>(value);
    else if constexpr (std::is_same_v<T, std::uint32_t>)
        return static_cast<std::int32_t>(value);
    else if constexpr (std::is_same_v<T, std::uint64_t>)
        return static_cast<std::int64_t>(value);
    else
        return value;
}

// Goes by the target object and not by the relation's id, which is what the JSON holds. A null
// target goes out as the nil id.
flatbuffers::Offset<flatbuffers::String> wireTarget(flatbuffers::FlatBufferBuilder& builder, const Entity* target)
{
    return builder.CreateString(target ? target->strId() : NilIdText);
}

template <typename Target>
flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>>>
wireTargets(flatbuffers::FlatBufferBuilder& builder, const std::vector<Target*>& targets)
{
    // The id strings are finished before the vector of their offsets is created, since FlatBuffers
    // cannot write a string while a vector is under construction. Each target has to be non-null.
    std::vector<flatbuffers::Offset<flatbuffers::String>> ids;
    ids.reserve(targets.size());
    for (const Target* target : targets)
        ids.push_back(builder.CreateString(target->strId()));
    return builder.CreateVector(ids);
}

// JSON: every entity member the class keeps in the file, by its field or relation name.
#define PELKO_JSON_PUT(C, Name, field, FIELD, Type, uuidText)                                      \
    if (JsonKeys<C>::has(C::FIELD_##FIELD))                                                        \
        putJson<Type>(object, C::FIELD_##FIELD, e->get##Name());
// The JSON put macros expect the entity as e and the result as object in the surrounding scope.
// storedKeys expands them as well, so a change here alters its result too.
#define PELKO_JSON_PUT_MANY(C, Name, name, Target)                                                 \
    if (JsonKeys<C>::has(#name))                                                                   \
        object[#name] = quibel::server::uuidVectorToStringVector(e->name##Ids());
// Goes through storedIdText, so the key is written even when the relation is unset.
#define PELKO_JSON_PUT_ONE(C, Name, name, Target)                                                  \
    if (JsonKeys<C>::has(#name))                                                                   \
        object[#name] = storedIdText(e->name##Id());

// The text twins of the put macros above, expecting the writer as text. A change to which keys are
// written, or how, has to be made in both sets.
#define PELKO_TEXT_PUT(C, Name, field, FIELD, Type, uuidText)                                      \
    if (JsonKeys<C>::has(C::FIELD_##FIELD))                                                        \
        putText<Type>(text, C::FIELD_##FIELD, e->get##Name());
#define PELKO_TEXT_PUT_MANY(C, Name, name, Target)                                                 \
    if (JsonKeys<C>::has(#name))                                                                   \
        text.putIds(#name, e->name##Ids());
// The nil id for an unset relation gives the same text as NilIdText in the object form.
#define PELKO_TEXT_PUT_ONE(C, Name, name, Target)                                                  \
    if (JsonKeys<C>::has(#name))                                                                   \
        text.putId(#name, e->name##Id().value_or(boost::uuids::nil_uuid()));

// One search per key: find, where contains and operator[] would search twice. A value read from
// the file is the requested one, and the device's as far as it is known: the driver loaded from
// the same file holds it, so reading back an equal value after the load changes nothing.
#define PELKO_JSON_GET(C, Name, field, FIELD, Type, uuidText)                                      \
    if (readsKey(key, C::FIELD_##FIELD) && JsonKeys<C>::has(C::FIELD_##FIELD))                     \
        if (const auto found = input.find(C::FIELD_##FIELD); found != input.end()) {               \
            const auto value = readField<C, Type>(*found, C::FIELD_##FIELD);                       \
            e->set##Name(value, true);                                                             \
            e->set##Name(value, false);                                                            \
        }
// Expects e, input and key in scope. A key absent from the file leaves the relation as the new
// entity has it, while an empty array sets an empty list.
#define PELKO_JSON_GET_MANY(C, Name, name, Target)                                                 \
    if (readsKey(key, #name) && JsonKeys<C>::has(#name))                                           \
        if (const auto found = input.find(#name); found != input.end())                            \
            e->set##Name##Ids(readIds(*found, C::CLASS_NAME, #name));
// A nil id is what the writer stores for an unset relation, so it is skipped and the relation
// stays unset instead of pointing at an entity with a nil id.
#define PELKO_JSON_GET_ONE(C, Name, name, Target)                                                  \
    if (readsKey(key, #name) && JsonKeys<C>::has(#name))                                           \
        if (const auto found = input.find(#name); found != input.end()) {                          \
            const auto id = quibel::server::UuidFromS(textOf(*found));                             \
            if (!id.is_nil())                                                                      \
                e->set##Name##Id(id);                                                              \
        }

// Wire: strings of values first, then those of relations, then the table in list order.
#define PELKO_WIRE_NONE(Name, name)
// Each wire member first becomes a local f_ variable. FlatBuffers does not allow strings or
// vectors to be created while a table is open, so these locals must exist before the class's
// builder starts.
#define PELKO_WIRE_MAKE_VALUE(Name, name) const auto f_##name = wireValue(m_builder, e->get##Name());
#define PELKO_WIRE_MAKE_ONE(Name, name) const auto f_##name = wireTarget(m_builder, e->get##Name());
// Takes the target objects from the plural accessor, so it is their own ids that go out and not
// the stored id list.
#define PELKO_WIRE_MAKE_MANY(Name, name) const auto f_##name = wireTargets(m_builder, e->name##s());
// One macro serves values and relations alike, because by then each f_ local is either a scalar or
// a finished offset.
#define PELKO_WIRE_ADD(Name, name) table.add_##name(f_##name);
// Overwrites the scalar where it lies in the finished buffer. This relies on the field being
// present, which the forced defaults of the full build provide.
#define PELKO_WIRE_PATCH(Name, name) cached->mutate_##name(wireScalar(e->get##Name()));
// The condition is false for any name, so it fires as soon as it is expanded: a class marked
// patched whose wire list has a relation does not compile.
#define PELKO_WIRE_UNPATCHABLE(Name, name) static_assert(sizeof(#name) == 0, "a patched table holds scalars only");

// Every key in member order, or in the order the class's list gives.
#define PELKO_JSON_READ_all(Class) readKeys();
// readKeys still walks the whole table here; JsonKeys filters out the keys that the class does not
// keep.
#define PELKO_JSON_READ_only(Class) readKeys();
// Each pass sets key to one listed name, and readKeys then reads just that one, so the setters run
// in list order. A key missing from the list is written but not read back, so a new property of
// such a class must be added to its list too.
#define PELKO_JSON_READ_ordered(Class)                                                             \
    for (const char* listed : {PELKO_JSON_ORDER_##Class}) {                                        \
        key = listed;                                                                              \
        readKeys();                                                                                \
    }

// What was read into a batched entity is no change to publish: it is told whole when added.
template <typename E>
void settled(E& entity)
{
    // Decided at compile time, so classes outside BatchedEntity need no notifyChanged.
    if constexpr (std::is_base_of_v<BatchedEntity, E>)
        entity.notifyChanged(false);
}

// Builds the class's table into the builder: strings first, then the fields.
#define PELKO_WIRE_BUILD(Class)                                                                    \
    resetBuilder(m_builder);                                                                       \
    const auto f_id = m_builder.CreateString(e->strId());                                          \
    PELKO_WIRE_##Class(PELKO_WIRE_MAKE_VALUE, PELKO_WIRE_NONE, PELKO_WIRE_NONE)                    \
    PELKO_WIRE_##Class(PELKO_WIRE_NONE, PELKO_WIRE_MAKE_ONE, PELKO_WIRE_MAKE_MANY)                 \
    fbs::Class##Builder table(m_builder);                                                          \
    table.add_id(f_id);                                                                            \
    PELKO_WIRE_##Class(PELKO_WIRE_ADD, PELKO_WIRE_ADD, PELKO_WIRE_ADD)                             \
    m_builder.Finish(table.Finish());

// Builds the whole table on each call, which suits classes with texts, lists or relations, whose
// sizes may change from call to call.
#define PELKO_WIRE_SERIALIZE_built(Class) PELKO_WIRE_BUILD(Class)
// After the first build only the id characters and the scalars change, in place; an id of
// another length (never a uuid text) takes a full build. The buffer is there to patch only once a
// build has finished it.
#define PELKO_WIRE_SERIALIZE_patched(Class)                                                        \
    auto* cached = m_cachedTable ? reinterpret_cast<fbs::Class*>(m_builder.GetBufferPointer()      \
                                                                 + *m_cachedTable)                 \
                                 : nullptr;                                                        \
    if (cached && overwriteIdText(cached->mutable_id(), e->id())) {                                \
        PELKO_WIRE_##Class(PELKO_WIRE_PATCH, PELKO_WIRE_UNPATCHABLE, PELKO_WIRE_UNPATCHABLE)       \
    } else {                                                                                       \
        m_cachedTable.reset();                                                                     \
        PELKO_WIRE_BUILD(Class)                                                                    \
        m_cachedTable = rootOffset(m_builder);                                                     \
    }

} // namespace

// Defines both serializers of one class; the last two columns choose how keys are read and how the
// wire table is made. An entity of another class is passed over: serialize leaves the output as it
// was and appendText returns 0. The JSON deserialize reads from the same pointer that serialize
// appends to, so a caller using one instance for both must set the data before each step. An input
// without an id yields null there and throws in textOf, so no entity comes back without one. The
// FlatBuffers deserialize returns null.
#define PELKO_DEFINE_SERIALIZERS(Class, visibility, jsonKeys, wire)                                            \
    Class##JsonSerializer::Class##JsonSerializer() = default;                                                  \
    Class##JsonSerializer::Class##JsonSerializer(const Class##JsonSerializer& other) = default;                \
    Class##JsonSerializer& Class##JsonSerializer::operator=(const Class##JsonSerializer& other) = default;     \
    Class##JsonSerializer::~Class##JsonSerializer() = default;                                                 \
                                                                                                               \
    void Class##JsonSerializer::serialize(const Entity* const entity)                                          \
    {                                                                                                          \
        const auto* e = dynamic_cast<const Class*>(entity);                                                    \
        if (!e)                                                                                                \
            return;                                                                                            \
        json object = json::object();                                                                          \
        object["id"] = e->strId();                                                                             \
        PELKO_FIELDS(Class, Class, PELKO_JSON_PUT, PELKO_JSON_PUT_MANY, PELKO_JSON_PUT_ONE)                    \
        append(get_data(), std::move(object));                                                                 \
    }                                                                                                          \
                                                                                                               \
    std::shared_ptr<Entity> Class##JsonSerializer::deserialize()                                               \
    {                                                                                                          \
        /* Read in place with operator[]: null reads as an empty object, other non-objects throw. Every */     \
        /* caller hands over an input of its own, so the null keys operator[] adds harm nobody. */             \
        json absent;                                                                                           \
        json& input = get_data() ? *get_data() : absent;                                                       \
        auto e = std::make_shared<Class>(quibel::server::UuidFromS(textOf(input["id"])));                      \
        const char* key = nullptr;                                                                             \
        const auto readKeys = [&] {                                                                            \
            PELKO_FIELDS(Class, Class, PELKO_JSON_GET, PELKO_JSON_GET_MANY, PELKO_JSON_GET_ONE)                \
        };                                                                                                     \
        PELKO_JSON_READ_##jsonKeys(Class)                                                                      \
        acceptedEntity(*e);                                                                                    \
        settled(*e);                                                                                           \
        return e;                                                                                              \
    }                                                                                                          \
                                                                                                               \
    const char* Class##JsonSerializer::entityClassName() const                                                 \
    {                                                                                                          \
        return Class::CLASS_NAME;                                                                              \
    }                                                                                                          \
                                                                                                               \
    bool Class##JsonSerializer::writesText() const                                                             \
    {                                                                                                          \
        return true;                                                                                           \
    }                                                                                                          \
                                                                                                               \
    std::size_t Class##JsonSerializer::appendText(const Entity* const entity, std::string& out,                \
                                                  std::size_t depth)                                           \
    {                                                                                                          \
        const auto* e = dynamic_cast<const Class*>(entity);                                                    \
        if (!e)                                                                                                \
            return 0;                                                                                          \
        quibel::server::JsonObjectText& text = objectText();                                                   \
        text.begin(depth);                                                                                     \
        text.putId("id", e->id());                                                                             \
        PELKO_FIELDS(Class, Class, PELKO_TEXT_PUT, PELKO_TEXT_PUT_MANY, PELKO_TEXT_PUT_ONE)                    \
        return text.appendTo(out);                                                                             \
    }                                                                                                          \
                                                                                                               \
    Class##FlatbufferSerializer::Class##FlatbufferSerializer()                                                 \
        : m_builder(InitialBufferSize)                                                                         \
    {                                                                                                          \
    }                                                                                                          \
    Class##FlatbufferSerializer::~Class##FlatbufferSerializer() = default;                                     \
                                                                                                               \
    void Class##FlatbufferSerializer::serialize(const Entity* const entity)                                    \
    {                                                                                                          \
        const auto* e = dynamic_cast<const Class*>(entity);                                                    \
        if (!e)                                                                                                \
            return;                                                                                            \
        PELKO_WIRE_SERIALIZE_##wire(Class)                                                                     \
        copyFinished(m_builder, get_data());                                                                   \
    }                                                                                                          \
                                                                                                               \
    std::shared_ptr<Entity> Class##FlatbufferSerializer::deserialize()                                         \
    {                                                                                                          \
        return {};                                                                                             \
    }                                                                                                          \
                                                                                                               \
    const char* Class##FlatbufferSerializer::entityClassName() const                                           \
    {                                                                                                          \
        return Class::CLASS_NAME;                                                                              \
    }

// A class added to the table gets its serializers here. It also needs its wire list and fbs table,
// and a key list if its column says only or ordered.
PELKO_SERIALIZED_CLASSES(PELKO_DEFINE_SERIALIZERS)

#undef PELKO_DEFINE_SERIALIZERS

void registerAllSerializers(const std::shared_ptr<quibel::server::Database>& database)
{
    // Without a database there is nothing to register with, and the call does nothing.
    if (!database)
        return;
// Each class gets new instances, so its FlatBuffers serializer has a builder of its own and a
// patched table is not overwritten by another class.
#define PELKO_REGISTER(Class, visibility, jsonKeys, wire)                                                 \
    database->registerSerializer<EntityJsonSerializer, Class>(std::make_shared<Class##JsonSerializer>()); \
    database->registerSerializer<EntityFlatbufferSerializer, Class>(std::make_shared<Class##FlatbufferSerializer>());
    PELKO_SERIALIZED_CLASSES(PELKO_REGISTER)
#undef PELKO_REGISTER
}

namespace {

// Compares text and not addresses, since the caller's literals need not be the ones in the entity
// tables.
bool named(const std::vector<const char*>& keys, const char* key)
{
    return std::any_of(keys.begin(), keys.end(), [key](const char* k) { return std::strcmp(k, key) == 0; });
}

} // namespace

// Gives the id and the named keys in the form that the project file uses. A name the class does
// not know, or does not keep in the file, is ignored, and a value that is not finite stays out.
// Asking for one stored key thus gives an object of two members, the id and that key. An entity
// that matches no serialized class gives null, which differs from an object holding just an id.
json storedKeys(const Entity& entity, const std::vector<const char*>& keys)
{
    json object = json::object();
// The name test comes on top of the put macro's own JsonKeys test, so naming a key cannot bring
// out one that the file form omits.
#define PELKO_KEY_PUT(C, Name, field, FIELD, Type, uuidText)                                       \
    if (named(keys, C::FIELD_##FIELD))                                                             \
        PELKO_JSON_PUT(C, Name, field, FIELD, Type, uuidText)
#define PELKO_KEY_PUT_MANY(C, Name, name, Target)                                                  \
    if (named(keys, #name))                                                                        \
        PELKO_JSON_PUT_MANY(C, Name, name, Target)
// A named to-one relation that is unset still appears, with the nil id.
#define PELKO_KEY_PUT_ONE(C, Name, name, Target)                                                   \
    if (named(keys, #name))                                                                        \
        PELKO_JSON_PUT_ONE(C, Name, name, Target)
// The cast also accepts subclasses, so the first class in table order that fits decides which keys
// are available.
#define PELKO_STORED_KEYS(Class, visibility, jsonKeys, wire)                                       \
    if (const auto* e = dynamic_cast<const Class*>(&entity)) {                                     \
        object["id"] = e->strId();                                                                 \
        PELKO_FIELDS(Class, Class, PELKO_KEY_PUT, PELKO_KEY_PUT_MANY, PELKO_KEY_PUT_ONE)           \
        return object;                                                                             \
    }
    PELKO_SERIALIZED_CLASSES(PELKO_STORED_KEYS)
#undef PELKO_STORED_KEYS
#undef PELKO_KEY_PUT_ONE
#undef PELKO_KEY_PUT_MANY
#undef PELKO_KEY_PUT
    return json();
}

// Takes back both serializers of each class. It walks the same table as the registration, so the
// two cover the same classes.
void deregisterAllSerializers(const std::shared_ptr<quibel::server::Database>& database)
{
    if (!database)
        return;
// Entries are addressed by serializer kind and class, the pair they were registered under; no
// instance needs to be kept for this.
#define PELKO_DEREGISTER(Class, visibility, jsonKeys, wire)                                               \
    database->deregisterSerializer<EntityJsonSerializer, Class>();                                 \
    database->deregisterSerializer<EntityFlatbufferSerializer, Class>();
    PELKO_SERIALIZED_CLASSES(PELKO_DEREGISTER)
#undef PELKO_DEREGISTER
}

} // namespace pelko::server
