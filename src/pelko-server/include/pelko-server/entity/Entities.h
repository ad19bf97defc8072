/*
 * Generates the product's entity classes by running two lists of macros over shared tables: the
 * class table picks each class's base and name, and the field table is expanded twice per class,
 * once into public accessors and once into the private members behind them. Property values sit in
 * Value or Batched holders according to the class's kind, relations in ToMany or ToOne holders
 * that deal in both ids and pointers. Apart from the element setters of batched list properties,
 * the accessors are only declared here and need definitions elsewhere. The helper macros are
 * undefined at the end, once both passes over the class table have used them.
 */
#pragma once
// The product's 23 entity classes, each expanded from its row and field table in EntityTables.h.
// Accessors per property: setName(value, fromDevice), getName(), onNameChanged(slot) (plain classes);
// per to-many relation: addName, removeName, names, nameIds, setNameIds, onAddName, onRemoveName;
// per to-one relation: setName, getName, nameId, setNameId, onSetName.

#include <pelko-server/pelko-server_export.h>

#include <pelko-server/entity/EntityBase.h>
#include <pelko-server/entity/EntityPattern.h>
#include <pelko-server/entity/EntityTables.h>
#include <pelko-server/entity/Enumerations.h>

#include <boost/optional.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/uuid/uuid.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace pelko::server {

// The Kind column of a class row is pasted onto this prefix to choose the base class, so a row's
// Kind must be exactly Plain or Batched; another word leaves an unknown name and the class does
// not compile.
#define PELKO_ENTITY_BASE_Plain ::pelko::server::PelkoEntity
#define PELKO_ENTITY_BASE_Batched ::pelko::server::BatchedEntity

// A field written volume with FIELD VOLUME gives FIELD_VOLUME = "volume" and UUID_VOLUME. The uuid
// is only declared, so each property also needs one out-of-class definition, or code that uses it
// fails to link.
#define PELKO_PROPERTY_CONSTANTS(Name, field, FIELD)                                               \
    static constexpr const char* FIELD_##FIELD = #field;                                           \
    static const boost::uuids::uuid UUID_##FIELD;

// The slot takes the value and a bool, matching the setter's two arguments. Batched classes get no
// such per-property signal, so code that listens to one property cannot simply be moved to a class
// of the other kind.
#define PELKO_DECLARE_PROPERTY_Plain(C, Name, field, FIELD, Type, uuidText)                        \
    PELKO_PROPERTY_CONSTANTS(Name, field, FIELD)                                                   \
    void set##Name(::pelko::server::entity::Arg<Type> value, bool fromDevice);                     \
    ::pelko::server::entity::Arg<Type> get##Name() const;                                          \
    boost::signals2::connection on##Name##Changed(                                                 \
        const std::function<void(::pelko::server::entity::Arg<Type>, bool)>& slot);

// A list property of a batched class can also be set one element at a time.
#define PELKO_DECLARE_PROPERTY_Batched(C, Name, field, FIELD, Type, uuidText)                                      \
    PELKO_PROPERTY_CONSTANTS(Name, field, FIELD)                                                                   \
    void set##Name(::pelko::server::entity::Arg<Type> value, bool fromDevice);                                     \
    ::pelko::server::entity::Arg<Type> get##Name() const;                                                          \
    template <typename L = Type, typename = std::enable_if_t<::pelko::server::entity::IsList<L>::value>>           \
    void set##Name(std::size_t index, ::pelko::server::entity::Arg<typename L::value_type> value, bool fromDevice) \
    {                                                                                                              \
        changing();                                                                                                \
        if (m_##field.storeElement(index, value, fromDevice))                                                      \
            touch();                                                                                               \
    }

// The plural is made by adding a bare s: Name Channel with name channel gives addChannel,
// channels() and channelIds(), so the table must hold the singular. Both lists come back by
// reference, so a loop that adds or removes targets on the way should walk a copy.
#define PELKO_DECLARE_MANY(C, Name, name, Target)                                                  \
    void add##Name(Target* target);                                                                \
    void remove##Name(Target* target);                                                             \
    const std::vector<Target*>& name##s() const;                                                   \
    const std::vector<boost::uuids::uuid>& name##Ids() const;                                      \
    void set##Name##Ids(const std::vector<boost::uuids::uuid>& ids);                               \
    boost::signals2::connection onAdd##Name(const std::function<void(Target*)>& slot);             \
    boost::signals2::connection onRemove##Name(const std::function<void(Target*)>& slot);

// The id is optional on reading, which lets a relation without a target be told apart, but
// setNameId takes a plain uuid and so cannot hand in an empty optional.
#define PELKO_DECLARE_ONE(C, Name, name, Target)                                                   \
    void set##Name(Target* target);                                                                \
    Target* get##Name() const;                                                                     \
    const boost::optional<boost::uuids::uuid>& name##Id() const;                                   \
    void set##Name##Id(const boost::uuids::uuid& id);                                              \
    boost::signals2::connection onSet##Name(const std::function<void(Target*)>& slot);

// Takes the same parameters as the matching declare macro, though it uses only two, because
// PELKO_FIELDS calls whichever macro it is given with one fixed argument list.
#define PELKO_PROPERTY_MEMBER_Plain(C, Name, field, FIELD, Type, uuidText)                         \
    ::pelko::server::entity::Value<Type> m_##field;
// The element setter calls changing() before it stores into this holder, and touch() only when
// storeElement returns true; keep that order, since changing() has to run while the old value is
// still there.
#define PELKO_PROPERTY_MEMBER_Batched(C, Name, field, FIELD, Type, uuidText)                       \
    ::pelko::server::entity::Batched<Type> m_##field;
// The member keeps the singular name, m_channel behind channels(). Target may be only
// forward-declared at this point, so ToMany must not need the complete class in its own
// definition.
#define PELKO_MANY_MEMBER(C, Name, name, Target) ::pelko::server::entity::ToMany<Target> m_##name;
#define PELKO_ONE_MEMBER(C, Name, name, Target) ::pelko::server::entity::ToOne<Target> m_##name;

// Kind and inFile go unused, but the class table passes three arguments to each macro it calls.
#define PELKO_FORWARD_DECLARE_ENTITY(Class, Kind, inFile) class Class;

// CLASS_NAME is joined from adjacent literals, so a row Scene gives "pelko::server::Scene".
// Members are declared, and therefore constructed, in the order of the field table, and destroyed
// in reverse.
#define PELKO_DECLARE_ENTITY(Class, Kind, inFile)                                                        \
    class PELKO_SERVER_EXPORT Class : public PELKO_ENTITY_BASE_##Kind {                                  \
    public:                                                                                              \
        static constexpr const char* CLASS_NAME = "pelko::server::" #Class;                              \
                                                                                                         \
        explicit Class(const boost::uuids::uuid& id);                                                    \
        ~Class() override;                                                                               \
                                                                                                         \
        void resolvePointers(const Lookup& lookup) override;                                             \
        const char* className() const override;                                                          \
        bool isFileFlagSet() const override;                                                             \
        bool isKeptWithProject() const override;                                                         \
        bool changesProject(const char* field) const override;                                           \
                                                                                                         \
        PELKO_FIELDS(Class, Class, PELKO_DECLARE_PROPERTY_##Kind, PELKO_DECLARE_MANY, PELKO_DECLARE_ONE) \
                                                                                                         \
    private:                                                                                             \
        PELKO_FIELDS(Class, Class, PELKO_PROPERTY_MEMBER_##Kind, PELKO_MANY_MEMBER, PELKO_ONE_MEMBER)    \
    };

// This pass must come first: a relation's accessors name its Target, which may stand later in the
// table or point back to the class being declared.
PELKO_ENTITY_CLASSES(PELKO_FORWARD_DECLARE_ENTITY)
PELKO_ENTITY_CLASSES(PELKO_DECLARE_ENTITY)

#undef PELKO_DECLARE_ENTITY
#undef PELKO_FORWARD_DECLARE_ENTITY
#undef PELKO_ONE_MEMBER
#undef PELKO_MANY_MEMBER
#undef PELKO_PROPERTY_MEMBER_Batched
#undef PELKO_PROPERTY_MEMBER_Plain
#undef PELKO_DECLARE_ONE
#undef PELKO_DECLARE_MANY
#undef PELKO_DECLARE_PROPERTY_Batched
#undef PELKO_DECLARE_PROPERTY_Plain
#undef PELKO_PROPERTY_CONSTANTS

} // namespace pelko::server
