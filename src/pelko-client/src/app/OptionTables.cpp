/*
 * Translates between the option keys, the server's numbers, the list positions and the Bode plot
 * types of the equaliser, crossover and delay settings. Each table holds its rows and two fallback
 * values, and the lookup functions below work on whichever table they are handed. A row reads
 * index, key, Bode plot type, server value, while the two numbers after the rows come in the other
 * order, server value first.
 */
#include <pelko-client/app/OptionTables.h>

#include <algorithm>

namespace pelko::client {

// Where a table has no stated default, a lookup answers the first row's value, as the stated
// ones do (the delay units answer milliseconds).
const OptionTable delayUnitOptions{
    {
        {0, QStringLiteral("us"), 0, 0},
        {1, QStringLiteral("ms"), 1, 1},
        {2, QStringLiteral("s"), 2, 2},
        {3, QStringLiteral("samples"), 3, 3},
        {4, QStringLiteral("ft"), 4, 4},
        {5, QStringLiteral("in"), 5, 5},
        {6, QStringLiteral("cm"), 6, 6},
        {7, QStringLiteral("m"), 7, 7},
    },
    1, 1};

// Here the columns differ, which shows their order: PROPORTIONAL is server value 2 and plot type
// 6. An unknown key gives server value 1 and an unknown server value gives plot type 7, both from
// the CONSTANT row.
const OptionTable qModeOptions{
    {
        {0, QStringLiteral("CONSTANT"), 7, 1},
        {1, QStringLiteral("PROPORTIONAL"), 6, 2},
        {2, QStringLiteral("SYMMETRICAL"), 0, 0},
    },
    1, 7};

// The server's 1, 7 and 8 are the graphic equaliser's Q modes and have no row here.
const OptionTable peqTypeOptions{
    {
        {0, QStringLiteral("PEQ"), 0, 0},
        {1, QStringLiteral("LS"), 1, 2},
        {2, QStringLiteral("HS"), 2, 3},
        {3, QStringLiteral("HP"), 3, 4},
        {4, QStringLiteral("LP"), 4, 5},
        {5, QStringLiteral("AP"), 5, 6},
        {6, QStringLiteral("BANDPASS"), 8, 9},
        {7, QStringLiteral("NOTCH"), 9, 10},
    },
    0, 0};

// Keys are text, not values: "12" stands for server value 2.
const OptionTable peqSlopeOptions{
    {
        {0, QStringLiteral("0"), 0, 0},
        {1, QStringLiteral("6"), 1, 1},
        {2, QStringLiteral("12"), 2, 2},
    },
    0, 0};

const OptionTable xOverTypeOptions{
    {
        {0, QStringLiteral("thru"), 0, 0},
        {1, QStringLiteral("6 dB"), 1, 1},
        {2, QStringLiteral("12dB/0.5"), 2, 2},
        {3, QStringLiteral("12dB/0.6"), 3, 3},
        {4, QStringLiteral("12dB/0.7"), 4, 4},
        {5, QStringLiteral("12dB/0.8"), 5, 5},
        {6, QStringLiteral("12dB/1.0"), 6, 6},
        {7, QStringLiteral("12dB/1.2"), 7, 7},
        {8, QStringLiteral("12dB/1.5"), 8, 8},
        {9, QStringLiteral("12dB/2.0"), 9, 9},
        {10, QStringLiteral("Bessel 12"), 10, 10},
        {11, QStringLiteral("Butter 12"), 11, 11},
        {12, QStringLiteral("Linkw 12"), 12, 12},
        {13, QStringLiteral("Bessel 18"), 13, 13},
        {14, QStringLiteral("Butter 18"), 14, 14},
        {15, QStringLiteral("Bessel 24"), 15, 15},
        {16, QStringLiteral("Butter 24"), 16, 16},
        {17, QStringLiteral("Linkw 24"), 17, 17},
    },
    0, 0};

namespace {
// Returns a pointer into the table's own rows, valid as long as the table is, or null if no row
// matches.
const OptionEntry* byServerValue(const OptionTable& table, std::uint16_t serverValue)
{
    const auto it = std::find_if(table.entries.cbegin(), table.entries.cend(),
                                 [&](const OptionEntry& e) { return e.serverValue == serverValue; });
    return it == table.entries.cend() ? nullptr : &*it;
}
} // namespace

// The whole key must match, case included.
int findServerValueByKey(const OptionTable& table, const QString& key)
{
    for (const OptionEntry& entry : table.entries) {
        if (entry.key == key)
            return entry.serverValue;
    }
    return table.serverValueWithoutMatch;
}

QString findKeyByServerValue(const OptionTable& table, std::uint16_t serverValue)
{
    const OptionEntry* entry = byServerValue(table, serverValue);
    return entry ? entry->key : QStringLiteral("");
}

// Unlike the server value and plot type lookups, this one has no fallback row: -1 means no match.
int findIndexByServerValue(const OptionTable& table, std::uint16_t serverValue)
{
    const OptionEntry* entry = byServerValue(table, serverValue);
    return entry ? entry->index : -1;
}

int findBodeplotTypeByServerValue(const OptionTable& table, std::uint16_t serverValue)
{
    const OptionEntry* entry = byServerValue(table, serverValue);
    return entry ? entry->bodeplotType : table.bodeplotTypeWithoutMatch;
}

// Each table lists its rows in index order from 0, so a position in this list equals the index
// found for a server value. New rows must keep to that.
QStringList optionKeys(const OptionTable& table)
{
    QStringList keys;
    keys.reserve(table.entries.size());
    for (const OptionEntry& entry : table.entries)
        keys.append(entry.key);
    return keys;
}

} // namespace pelko::client
