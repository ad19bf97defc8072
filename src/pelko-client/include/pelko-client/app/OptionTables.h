#pragma once
// The enumerated settings in their three forms: the key text the screens show and send, the
// number of the Bode-plot view's enumeration, and the server's 16-bit wire value. Each table
// is fixed at load time and answers its own default when a lookup finds no row.

#include <pelko-client/pelko-client_export.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace pelko::client {

struct OptionEntry {
    int index;            // position in its table, from 0
    QString key;          // shown in QML and sent back in user actions
    int bodeplotType;     // value of the view's enumeration
    std::uint16_t serverValue; // value of the wire schema's enumeration
};

struct OptionTable {
    QList<OptionEntry> entries;
    int serverValueWithoutMatch;  // findServerValueByKey when no key matches
    int bodeplotTypeWithoutMatch; // findBodeplotTypeByServerValue when no value matches
};

// Delay units: "us", "ms", "s", "samples", "ft", "in", "cm", "m".
PELKO_CLIENT_EXPORT extern const OptionTable delayUnitOptions;
// Q modes of a graphic equaliser.
PELKO_CLIENT_EXPORT extern const OptionTable qModeOptions;
// Parametric filter types.
PELKO_CLIENT_EXPORT extern const OptionTable peqTypeOptions;
// Shelving slopes.
PELKO_CLIENT_EXPORT extern const OptionTable peqSlopeOptions;
// Crossover filter types, "thru" to "Linkw 24".
PELKO_CLIENT_EXPORT extern const OptionTable xOverTypeOptions;

// Each takes the first row that matches, in row order; keys are compared exactly.
PELKO_CLIENT_EXPORT int findServerValueByKey(const OptionTable& table, const QString& key);
PELKO_CLIENT_EXPORT QString findKeyByServerValue(const OptionTable& table, std::uint16_t serverValue); // "" without a match
PELKO_CLIENT_EXPORT int findIndexByServerValue(const OptionTable& table, std::uint16_t serverValue);   // -1 without a match
PELKO_CLIENT_EXPORT int findBodeplotTypeByServerValue(const OptionTable& table, std::uint16_t serverValue);
PELKO_CLIENT_EXPORT QStringList optionKeys(const OptionTable& table);

} // namespace pelko::client
