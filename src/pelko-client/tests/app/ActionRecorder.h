#pragma once
// A handler of every user and system action, defined here in the test executable: it records
// each action's name and fields as it receives them.

#include "QtPrinters.h"

#include <pelko-client/app/Actions.h>

#include <QVariant>
#include <QVariantList>

#include <functional>
#include <type_traits>
#include <vector>

struct RecordedAction {
    QString name;
    QVariantList fields;
};

template <typename V>
QVariant recordedField(const V& value)
{
    if constexpr (std::is_enum_v<V>)
        return QVariant(static_cast<int>(value)); // enums compare as their numbers
    else
        return QVariant::fromValue(value);
}

#define PELKO_TEST_HANDLER_BASE(Name, ...) , public quibel::client::ActionHandler<pelko::client::Name##Action>
#define PELKO_TEST_FIELD(...) recordedField(action.PELKO_PP_MEMBER(__VA_ARGS__))
#define PELKO_TEST_HANDLE(Name, method, n, ...)                                                \
    void handle(const pelko::client::Name##Action& action) override                            \
    {                                                                                          \
        record(action, {PELKO_PP_EACH(n, PELKO_TEST_FIELD, PELKO_PP_COMMA, __VA_ARGS__)});       \
    }

class ActionRecorder : public virtual quibel::client::ActionHandlerBase
    PELKO_SYSTEM_ACTIONS(PELKO_TEST_HANDLER_BASE) PELKO_USER_ACTIONS(PELKO_TEST_HANDLER_BASE) {
public:
    PELKO_SYSTEM_ACTIONS(PELKO_TEST_HANDLE)
    PELKO_USER_ACTIONS(PELKO_TEST_HANDLE)

    std::vector<RecordedAction> records;

private:
    void record(const quibel::client::Action& action, QVariantList fields)
    {
        records.push_back({action.name(), std::move(fields)});
    }
};
