#pragma once
// One table of resets per test file: each case makes an entity, optionally moves it away from
// its initial state, resets it and compares the signals of the entity and its children, in
// one order, against the expected list; then the event loop runs and nothing more may come.

#include "EventLoop.h"
#include "SignalRecorder.h"

#include <quibelclient-model/Entity.h>

#include <gtest/gtest.h>

#include <QMetaProperty>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Records an entity and every child entity it offers as a property into one recorder; a
// child's signals are named "<property>.<signal>".
class TreeRecorder {
public:
    explicit TreeRecorder(QObject* entity)
        : root(entity)
    {
        const QMetaObject* meta = entity->metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (!QByteArray(property.typeName()).endsWith('*'))
                continue;
            auto* child = qobject_cast<quibel::client::Entity*>(property.read(entity).value<QObject*>());
            if (child)
                m_children.push_back(
                    std::make_unique<SignalRecorder>(child, &root, QString::fromLatin1(property.name()) + "."));
        }
    }

    SignalRecorder root;

private:
    std::vector<std::unique_ptr<SignalRecorder>> m_children;
};

// Every server id of the entity is settled: the pending flags read false.
inline void expectNothingPending(const QObject& entity)
{
    const QMetaObject* meta = entity.metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (QByteArray(property.name()).endsWith("ServerIdConfirmPending")) {
            EXPECT_FALSE(property.read(&entity).toBool()) << property.name();
        }
    }
}

struct ResetCase {
    const char* name;
    std::function<QSharedPointer<quibel::client::Entity>()> make;
    // Moves values away from their initial ones, leaves server ids pending and timers running.
    std::function<void(quibel::client::Entity&)> dirty;
    std::function<void(quibel::client::Entity&)> reset;
    QStringList expected;
    std::function<void(quibel::client::Entity&, const SignalRecorder&, bool dirtied)> check;
};

template <typename T>
ResetCase resetCase(const char* name, std::function<void(T&)> dirty, QStringList expected,
                    std::function<void(T&, const SignalRecorder&, bool)> check = {})
{
    return {name,
            [] { return T::create().template staticCast<quibel::client::Entity>(); },
            [dirty](quibel::client::Entity& e) { dirty(static_cast<T&>(e)); },
            [](quibel::client::Entity& e) { static_cast<T&>(e).reset(); },
            expected,
            [check](quibel::client::Entity& e, const SignalRecorder& r, bool dirtied) {
                if (check)
                    check(static_cast<T&>(e), r, dirtied);
            }};
}

// Runs every case twice, from the initial state and after the edits; all runs then wait out
// their timers together, and nothing more may come (no trailing refresh, no timeout).
inline void runResetTable(const std::vector<ResetCase>& cases, int quietMs)
{
    struct Run {
        QSharedPointer<quibel::client::Entity> entity;
        std::unique_ptr<TreeRecorder> recorder;
        const ResetCase* c;
    };
    std::vector<Run> runs;
    for (const ResetCase& c : cases) {
        for (const bool dirtied : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (dirtied ? " after edits" : " when initial"));
            auto entity = c.make();
            if (dirtied)
                c.dirty(*entity);
            auto recorder = std::make_unique<TreeRecorder>(entity.data());
            c.reset(*entity);
            EXPECT_EQ(recorder->root.names(), c.expected);
            expectNothingPending(*entity);
            c.check(*entity, recorder->root, dirtied);
            runs.push_back({entity, std::move(recorder), &c});
        }
    }
    spinFor(quietMs);
    for (const Run& run : runs) {
        SCOPED_TRACE(run.c->name);
        EXPECT_EQ(run.recorder->root.names(), run.c->expected);
    }
}

// The reset signals of the processing-block entities, for the states that own them.
namespace resetSignals {

inline const QStringList delay{"delayChanged", "delayUnitChanged", "delayMaxValueChanged", "delayBypassChanged",
                               "delayUnitsChanged"};
inline const QStringList equalizer{"bypassChanged", "selectedEqualizerFilterIdChanged", "showChanged"};
inline const QStringList peakLimiter{"thresholdChanged", "attackChanged", "releaseChanged", "bypassChanged",
                                     "errorFlagChanged"};
inline const QStringList xOverFilter{"hpFrequencyChanged", "hpTypeChanged",  "hpTypeTextChanged",
                                     "lpFrequencyChanged", "lpTypeChanged",  "lpTypeTextChanged",
                                     "bypassChanged",      "trimChanged",    "polarityInvertedChanged"};
inline const QStringList relativeFader{"muteChanged", "muteConsistentChanged", "gainChanged", "gainConsistentChanged",
                                       "gainTicksChanged"};
inline const QStringList vu{"inputChanged", "inputClipChanged", "outputChanged", "outputClipChanged"};

inline QStringList of(const QString& child, const QStringList& names)
{
    QStringList result;
    for (const QString& name : names)
        result.append(child + "." + name);
    return result;
}

} // namespace resetSignals
