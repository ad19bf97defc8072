// The bodies of the entity classes, expanded from the same tables as their declarations.

#include <pelko-server/entity/Entities.h>

#include <quibelserver-common/Uuid.h>

#include <cstring>

namespace pelko::server {

using entity::Arg;

// Shared start of both property kinds: the static identifier and the getter. The identifier is
// parsed from text while this unit's statics are initialized, so static initializers in other
// units can't rely on it being filled in. The pasted tokens have to agree with the class
// declaration: arguments Gain, gain and GAIN yield getGain, m_gain and UUID_GAIN.
#define PELKO_DEFINE_PROPERTY_COMMON(C, Name, field, FIELD, Type, uuidText)                        \
    const boost::uuids::uuid C::UUID_##FIELD = ::quibel::server::UuidFromS(uuidText);              \
    Arg<Type> C::get##Name() const { return m_##field.get(); }

// The setter calls changing() before it touches the field, even if the value turns out to be the
// same. Only when the field's set returns true does propertyChanged go out, carrying the field's
// name and the fromDevice flag. Subscribers can follow this one property through its own signal or
// the entity through propertyChanged.
#define PELKO_DEFINE_PROPERTY_Plain(C, Name, field, FIELD, Type, uuidText)                             \
    PELKO_DEFINE_PROPERTY_COMMON(C, Name, field, FIELD, Type, uuidText)                                \
    void C::set##Name(Arg<Type> value, bool fromDevice)                                                \
    {                                                                                                  \
        changing();                                                                                    \
        if (m_##field.set(value, fromDevice))                                                          \
            propertyChanged(FIELD_##FIELD, fromDevice);                                                \
    }                                                                                                  \
    boost::signals2::connection C::on##Name##Changed(const std::function<void(Arg<Type>, bool)>& slot) \
    {                                                                                                  \
        return m_##field.onChanged(slot);                                                              \
    }

// Differs from the plain kind in that nothing is announced per property: the value is stored, and
// a true result only marks the entity through touch(). The news goes out later, when
// BatchedEntity::notifyChanged finds the mark. For that reason no on...Changed method is defined
// here, and code that needs to follow a batched class has to listen to the whole entity.
#define PELKO_DEFINE_PROPERTY_Batched(C, Name, field, FIELD, Type, uuidText)                       \
    PELKO_DEFINE_PROPERTY_COMMON(C, Name, field, FIELD, Type, uuidText)                            \
    void C::set##Name(Arg<Type> value, bool fromDevice)                                            \
    {                                                                                              \
        changing();                                                                                \
        if (m_##field.store(value, fromDevice))                                                    \
            touch();                                                                               \
    }

// relationChanged is the any-field signal, or in a batched class the touched mark.
#define PELKO_DEFINE_MANY(C, Name, name, Target)                                                   \
    void C::add##Name(Target* target)                                                              \
    {                                                                                              \
        changing();                                                                                \
        m_##name.add(target);                                                                      \
        relationChanged("add_" #name "_");                                                         \
    }                                                                                              \
    void C::remove##Name(Target* target)                                                           \
    {                                                                                              \
        changing();                                                                                \
        m_##name.remove(target);                                                                   \
        relationChanged("del_" #name "_");                                                         \
    }                                                                                              \
    const std::vector<Target*>& C::name##s() const { return m_##name.targets(); }                  \
    const std::vector<boost::uuids::uuid>& C::name##Ids() const { return m_##name.ids(); }         \
    void C::set##Name##Ids(const std::vector<boost::uuids::uuid>& ids) { m_##name.setIds(ids); }   \
    boost::signals2::connection C::onAdd##Name(const std::function<void(Target*)>& slot)           \
    {                                                                                              \
        return m_##name.onAdd(slot);                                                               \
    }                                                                                              \
    boost::signals2::connection C::onRemove##Name(const std::function<void(Target*)>& slot)        \
    {                                                                                              \
        return m_##name.onRemove(slot);                                                            \
    }

// A relation to at most one target. The setter reports relationChanged on each call, also when the
// same target is set again, because it doesn't ask the field whether anything changed; for a
// relation named amp the reported text is "set_amp_". The target is passed on unchecked, null
// included. Setting the id instead calls neither changing() nor relationChanged; it suits loading,
// where resolvePointers later looks the target up.
#define PELKO_DEFINE_ONE(C, Name, name, Target)                                                    \
    void C::set##Name(Target* target)                                                              \
    {                                                                                              \
        changing();                                                                                \
        m_##name.set(target);                                                                      \
        relationChanged("set_" #name "_");                                                         \
    }                                                                                              \
    Target* C::get##Name() const { return m_##name.get(); }                                        \
    const boost::optional<boost::uuids::uuid>& C::name##Id() const { return m_##name.id(); }       \
    void C::set##Name##Id(const boost::uuids::uuid& id) { m_##name.setId(id); }                    \
    boost::signals2::connection C::onSet##Name(const std::function<void(Target*)>& slot)           \
    {                                                                                              \
        return m_##name.onSet(slot);                                                               \
    }

namespace {

// False unless a class is listed in PELKO_KEPT_APART. A listed class counts as kept with the
// project even when its inFile flag is false, yet none of its changes count as changes to the
// project.
template <typename Class>
constexpr bool keptApart = false;
// False unless a class is listed in PELKO_REPORTING_CLASSES. It only silences changesProject for
// the whole class; unlike keptApart it has no influence on isKeptWithProject.
template <typename Class>
constexpr bool reportsOnly = false;
// The semicolon is part of the macro, since the class list expands its entries one after another
// with nothing between them.
#define PELKO_KEPT_APART_CLASS(Class) template <> constexpr bool keptApart<Class> = true;
#define PELKO_REPORTING_CLASS(Class) template <> constexpr bool reportsOnly<Class> = true;
// These specializations have to come before PELKO_ENTITY_CLASSES is expanded below. The bodies
// made there use both templates, and specializing one after it has been instantiated for that
// class is ill-formed.
PELKO_KEPT_APART(PELKO_KEPT_APART_CLASS)
PELKO_REPORTING_CLASSES(PELKO_REPORTING_CLASS)
#undef PELKO_REPORTING_CLASS
#undef PELKO_KEPT_APART_CLASS

struct ReportedField {
    // Both members point at the class's own constants; the row neither copies nor owns the text.
    const char* className;
    const char* field;
};
// The trailing comma separates the rows and is harmless after the last one. A misspelled class or
// field stops the build, as both are looked up as real members.
#define PELKO_REPORTED_FIELD(Class, FIELD) {Class::CLASS_NAME, Class::FIELD_##FIELD},
// Lists single fields whose changes leave the project unchanged, in classes whose other fields do
// change it. The array takes its size from the list, so the list needs at least one entry.
const ReportedField kReportedFields[] = {PELKO_REPORTED_FIELDS(PELKO_REPORTED_FIELD)};
#undef PELKO_REPORTED_FIELD

// Says whether this exact pair of class and field is in the table. A field of the same name in
// another class doesn't match, so each class has to list its own.
bool reported(const char* className, const char* field)
{
    // A null name means the entity as a whole, which is what BatchedEntity::notifyChanged sends.
    // It can't match a single field, and strcmp must not be given null.
    if (!field)
        return false;
    // Compares the characters and not the pointers, because equal names may lie at different
    // addresses.
    for (const ReportedField& reported : kReportedFields)
        if (std::strcmp(reported.field, field) == 0 && std::strcmp(reported.className, className) == 0)
            return true;
    return false;
}

} // namespace

// Properties hold no pointers, so in resolvePointers they expand to nothing. A class without
// relations therefore never uses lookup, hence its maybe_unused.
#define PELKO_NO_PROPERTY(C, Name, field, FIELD, Type, uuidText)
// Serves both relation shapes, so the field types behind to-many and to-one relations must each
// offer resolve(lookup).
#define PELKO_RESOLVE_RELATION(C, Name, name, Target) m_##name.resolve(lookup);

// Kind is pasted into two names, the base class and the property macro, so a new kind needs a
// PELKO_ENTITY_BASE_ and a PELKO_DEFINE_PROPERTY_ macro of its own; relations are the same for all
// kinds. changesProject ignores inFile: a class with inFile false that is in neither class list
// still answers true, except for its reported fields. With a null field the answer rests on the
// two class lists alone.
#define PELKO_DEFINE_ENTITY(Class, Kind, inFile)                                                      \
    Class::Class(const boost::uuids::uuid& id)                                                        \
        : PELKO_ENTITY_BASE_##Kind(id)                                                                \
    {                                                                                                 \
    }                                                                                                 \
    Class::~Class() = default;                                                                        \
    /* In member order; no signal is raised. */                                                       \
    void Class::resolvePointers([[maybe_unused]] const Lookup& lookup)                                \
    {                                                                                                 \
        PELKO_FIELDS(Class, Class, PELKO_NO_PROPERTY, PELKO_RESOLVE_RELATION, PELKO_RESOLVE_RELATION) \
    }                                                                                                 \
    const char* Class::className() const { return CLASS_NAME; }                                       \
    bool Class::isFileFlagSet() const { return inFile; }                                              \
    bool Class::isKeptWithProject() const { return inFile || keptApart<Class>; }                      \
    bool Class::changesProject(const char* field) const                                               \
    {                                                                                                 \
        return !reportsOnly<Class> && !keptApart<Class> && !reported(CLASS_NAME, field);              \
    }                                                                                                 \
    PELKO_FIELDS(Class, Class, PELKO_DEFINE_PROPERTY_##Kind, PELKO_DEFINE_MANY, PELKO_DEFINE_ONE)

// Emits the bodies for each class in the table. A class added there also needs its PELKO_FIELDS
// entry, or this line won't compile.
PELKO_ENTITY_CLASSES(PELKO_DEFINE_ENTITY)

} // namespace pelko::server
