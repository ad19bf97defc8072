// The five option tables and their lookups, each with its own answer for no match.

#include "QtPrinters.h"

#include <pelko-client/app/AppConstants.h>
#include <pelko-client/app/OptionTables.h>

#include <gtest/gtest.h>

using namespace pelko::client;

// A key is matched whole and exactly, so a near miss is treated like an unknown key. The answer
// then comes from the table itself: 1 for the delay units, 0 for the peq types, slopes and
// crossover types.
TEST(OptionTables, KeyToServerValueTakesTheTablesOwnDefault)
{
    struct Case {
        const OptionTable& table;
        const char* key;
        int expected;
    };
    // "LS" gives 2 but "ls" gives 0, so case counts; "6 dB" gives 1 but "6dB" gives 0, so spaces
    // count too. "m" gives 7 and "ms" gives 1, which rules out a match on the beginning of a key.
    const Case cases[] = {
        {delayUnitOptions, "ms", 1},      {delayUnitOptions, "samples", 3}, {delayUnitOptions, "", 1},
        {delayUnitOptions, "MS", 1},      {delayUnitOptions, "m", 7},       {peqTypeOptions, "LS", 2},
        {peqTypeOptions, "BANDPASS", 9},  {peqTypeOptions, "NOTCH", 10},    {peqTypeOptions, "ls", 0},
        {peqSlopeOptions, "12", 2},       {peqSlopeOptions, "6 ", 0},       {xOverTypeOptions, "6 dB", 1},
        {xOverTypeOptions, "6dB", 0},     {xOverTypeOptions, "12dB/0.5", 2}, {xOverTypeOptions, "Linkw 24", 17},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findServerValueByKey(c.table, QString::fromUtf8(c.key)), c.expected) << c.key;
}

TEST(OptionTables, ServerValueToViewIndexAndKey)
{
    // The lookups run while the array is being filled, so rows from two different functions can
    // share one loop. By then only numbers are left, and the label is what identifies a failing
    // row.
    struct Case {
        const char* what;
        int got;
        int expected;
    };
    // The fallback depends on the function as well as the table: peq type 1 has no row and gives
    // view type 0, while crossover 18 has none and gives index -1. Crossover 17 is the last of 18
    // rows, so 18 is the first value past the end.
    const Case numbers[] = {
        {"q mode 2", findBodeplotTypeByServerValue(qModeOptions, 2), 6},
        {"q mode 0", findBodeplotTypeByServerValue(qModeOptions, 0), 0},
        {"q mode 1", findBodeplotTypeByServerValue(qModeOptions, 1), 7},
        {"q mode 5", findBodeplotTypeByServerValue(qModeOptions, 5), 7},
        {"peq type 1", findBodeplotTypeByServerValue(peqTypeOptions, 1), 0},
        {"peq type 8", findBodeplotTypeByServerValue(peqTypeOptions, 8), 0},
        {"peq type 9", findBodeplotTypeByServerValue(peqTypeOptions, 9), 8},
        {"slope 2", findBodeplotTypeByServerValue(peqSlopeOptions, 2), 2},
        {"slope 9", findBodeplotTypeByServerValue(peqSlopeOptions, 9), 0},
        {"crossover 17", findIndexByServerValue(xOverTypeOptions, 17), 17},
        {"crossover 18", findIndexByServerValue(xOverTypeOptions, 18), -1},
        {"crossover 65535", findIndexByServerValue(xOverTypeOptions, 65535), -1},
    };
    for (const Case& c : numbers)
        EXPECT_EQ(c.got, c.expected) << c.what;

    // An unmatched value gives an empty key. Qt treats null and empty strings as equal here, so
    // the check accepts either.
    EXPECT_EQ(findKeyByServerValue(peqTypeOptions, 1), QString());
    EXPECT_EQ(findKeyByServerValue(peqTypeOptions, 3), QStringLiteral("HS"));
    EXPECT_EQ(findKeyByServerValue(peqSlopeOptions, 2), QStringLiteral("12"));
    EXPECT_EQ(findKeyByServerValue(peqSlopeOptions, 3), QString());
    EXPECT_EQ(findKeyByServerValue(delayUnitOptions, 3), QStringLiteral("samples"));
    EXPECT_EQ(findKeyByServerValue(xOverTypeOptions, 18), QString());
}

TEST(OptionTables, KeyListsInRowOrder)
{
    EXPECT_EQ(optionKeys(xOverTypeOptions),
              (QStringList{"thru", "6 dB", "12dB/0.5", "12dB/0.6", "12dB/0.7", "12dB/0.8", "12dB/1.0",
                           "12dB/1.2", "12dB/1.5", "12dB/2.0", "Bessel 12", "Butter 12", "Linkw 12",
                           "Bessel 18", "Butter 18", "Bessel 24", "Butter 24", "Linkw 24"}));
    // The screens' delay-unit and filter keys are the tables' keys.
    EXPECT_EQ(optionKeys(delayUnitOptions),
              (QStringList{AppConstants::KEY_DELAY_MICROSECOND, AppConstants::KEY_DELAY_MILLISECONDS,
                           AppConstants::KEY_DELAY_SECOND, AppConstants::KEY_DELAY_SAMPLE,
                           AppConstants::KEY_DELAY_FEET, AppConstants::KEY_DELAY_INCH,
                           AppConstants::KEY_DELAY_CENTIMETER, AppConstants::KEY_DELAY_METER}));
    // Row position and server value are different numbers in this table: "LS" stands at position 1
    // but has server value 2, and "BANDPASS" stands at position 6 but has 9.
    EXPECT_EQ(optionKeys(peqTypeOptions),
              (QStringList{AppConstants::KEY_PEQ_FILTERTYPE_PEQ, AppConstants::KEY_PEQ_FILTERTYPE_LS,
                           AppConstants::KEY_PEQ_FILTERTYPE_HS, AppConstants::KEY_PEQ_FILTERTYPE_HP,
                           AppConstants::KEY_PEQ_FILTERTYPE_LP, AppConstants::KEY_PEQ_FILTERTYPE_AP,
                           "BANDPASS", "NOTCH"}));
    EXPECT_EQ(optionKeys(peqSlopeOptions), (QStringList{"0", AppConstants::KEY_PEQ_SLOPE_6, AppConstants::KEY_PEQ_SLOPE_12}));
    EXPECT_EQ(optionKeys(qModeOptions), (QStringList{"CONSTANT", "PROPORTIONAL", "SYMMETRICAL"}));
}

// These round trips also require keys and server values to be unique within a table, since a
// lookup can return just one of two rows that share a value.
TEST(OptionTables, EveryRowIsFoundByItsOwnKeyAndValue)
{
    for (const OptionTable* table : {&delayUnitOptions, &qModeOptions, &peqTypeOptions, &peqSlopeOptions, &xOverTypeOptions}) {
        for (int i = 0; i < table->entries.size(); ++i) {
            const OptionEntry& row = table->entries.at(i);
            // The stored index must equal the row's position, so inserting or moving a row means
            // renumbering the ones after it.
            EXPECT_EQ(row.index, i);
            EXPECT_EQ(findServerValueByKey(*table, row.key), row.serverValue) << row.key.toStdString();
            EXPECT_EQ(findKeyByServerValue(*table, row.serverValue), row.key);
            EXPECT_EQ(findIndexByServerValue(*table, row.serverValue), i);
            EXPECT_EQ(findBodeplotTypeByServerValue(*table, row.serverValue), row.bodeplotType);
        }
    }
}
