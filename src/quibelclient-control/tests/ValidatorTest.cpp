// The numeric text-field validators over tables of typed texts.
#include <quibelclient-control/QbTextFieldValidators.h>

#include <gtest/gtest.h>

#include <memory>

using namespace quibel::client;

namespace {

enum Kind { Double, Int };

// One typed text and the verdict on it. Both kinds share the double bounds, which are cast to int
// for Int rows; decimals is not used for those.
struct Case {
    Kind kind;
    double bottom, top;
    int decimals;
    const char* text;
    QValidator::State state;
    const char* held; // what the field holds after validation; null: the text itself
};

constexpr auto A = QValidator::Acceptable;
constexpr auto M = QValidator::Intermediate;
constexpr auto X = QValidator::Invalid;

// Invalid refuses the text, Intermediate lets typing go on. Spaces are dropped for both kinds, but
// a comma becomes a point for Double only: "5 , 5" turns into "5.5", while "5,0" stays as typed
// for Int. The rewriting happens even when the verdict is Invalid, as with "1 2" held as "12" in
// -10 .. 10. The kinds also differ on letters: "a" is Intermediate for Double and Invalid for Int.
const Case kCases[] = {
    // -10 .. 10, one decimal
    {Double, -10, 10, 1, "5", A, nullptr},
    {Double, -10, 10, 1, "5 , 5", A, "5.5"},
    {Double, -10, 10, 1, "5.55", X, nullptr},
    {Double, -10, 10, 1, "5.", M, nullptr},
    {Double, -10, 10, 1, "-", M, nullptr},
    {Double, -10, 10, 1, "--", X, nullptr},
    {Double, -10, 10, 1, "-.", X, nullptr},
    {Double, -10, 10, 1, ".5", X, nullptr},
    {Double, -10, 10, 1, "-100", X, nullptr},
    {Double, -10, 10, 1, "100", X, nullptr},
    {Double, -10, 10, 1, "1..", X, nullptr},
    {Double, -10, 10, 1, "", M, nullptr},
    {Double, -10, 10, 1, "-10", A, nullptr},
    {Double, 10, -10, 1, "-9.5", A, nullptr}, // bottom above top works the same
    {Double, -10, 10, 1, "1 2", X, "12"},
    {Double, -100, 100, 1, "1 2", A, "12"},
    // 0.1 .. 1, two decimals
    {Double, 0.1, 1, 2, "0", M, nullptr},
    {Double, 0.1, 1, 2, "0.", M, nullptr},
    {Double, 0.1, 1, 2, "0.5", A, nullptr},
    {Double, 0.1, 1, 2, "0,5", A, "0.5"},
    {Double, 0.1, 1, 2, "0.05", M, nullptr},
    {Double, 0.1, 1, 2, "2", X, nullptr},
    {Double, 0.1, 1, 2, "a", M, nullptr},
    {Double, 0.1, 1, 2, "10", X, nullptr},
    // all negative
    {Double, -20, -5, 1, "-", M, nullptr},
    {Double, -20, -5, 1, "-3", M, nullptr},
    {Double, -20, -5, 1, "-25", X, nullptr},
    {Double, -20, -5, 1, "0", M, nullptr},
    {Double, -20, -5, 1, "-7.5", A, nullptr},
    // plain-decimal length limits: two million has seven digits
    {Double, 0, 2000000, 1, "2000000", A, nullptr},
    {Double, 0, 2000000, 1, "20000000", X, nullptr},
    {Int, 0, 2000000, 0, "2000000", A, nullptr},
    {Int, 0, 2000000, 0, "20000000", X, nullptr},
    // int 1 .. 100
    {Int, 1, 100, 0, "50", A, nullptr},
    {Int, 1, 100, 0, "0", X, nullptr},
    {Int, 1, 100, 0, "150", X, nullptr},
    {Int, 1, 100, 0, "1000", X, nullptr},
    {Int, 1, 100, 0, "5.0", X, nullptr},
    {Int, 1, 100, 0, "5,0", X, nullptr},
    {Int, 1, 100, 0, "a", X, nullptr},
    {Int, 1, 100, 0, "", M, nullptr},
    {Int, 1, 100, 0, "1 2", A, "12"},
    // int -100 .. -10
    {Int, -100, -10, 0, "-", M, nullptr},
    {Int, -100, -10, 0, "-5", M, nullptr},
    {Int, -100, -10, 0, "-500", X, nullptr},
    {Int, -100, -10, 0, "5", X, nullptr},
    {Int, -100, -10, 0, "-50", A, nullptr},
    {Int, -100, -10, 0, "0", X, nullptr}, // zero is not inside an all-negative range
    {Int, -10, 10, 0, "-", M, nullptr},
};

TEST(TextFieldValidators, JudgeTypedTexts)
{
    for (const Case& c : kCases) {
        // Names the row in a failure message. The bounds are doubles for both kinds, so an Int row
        // reads like: int 1.000000..100.000000 "50".
        SCOPED_TRACE(std::string(c.kind == Double ? "double " : "int ") + std::to_string(c.bottom) + ".."
                     + std::to_string(c.top) + " \"" + c.text + "\"");
        // Built anew for each row, so no bound or decimal count carries over from the row before.
        std::unique_ptr<QValidator> v;
        if (c.kind == Double) {
            // Kept under its own type until it is set up, because QValidator has no setters for
            // bounds or decimals; then v takes ownership.
            auto* d = new QbTextFieldDoubleValidator;
            // Bounds are passed as the row gives them, unsorted, so that the row with 10 as bottom
            // and -10 as top really reaches the validator reversed.
            d->setBottom(c.bottom);
            d->setTop(c.top);
            d->setDecimals(c.decimals);
            v.reset(d);
        } else {
            auto* i = new QbTextFieldIntValidator;
            // The casts lose nothing, as the Int rows hold whole numbers.
            i->setBottom(int(c.bottom));
            i->setTop(int(c.top));
            v.reset(i);
        }
        // Fixes the decimal separator to a point; otherwise the verdicts could change with the
        // locale of the machine running the test.
        v->setLocale(QLocale::c());
        QString text = QString::fromUtf8(c.text);
        // The cursor goes to the end, as after typing the last character. validate() takes text
        // and cursor by reference and may change both; the cursor is not checked afterwards.
        int pos = text.size();
        EXPECT_EQ(v->validate(text, pos), c.state);
        // Must follow validate(), which edits text in place. With held null the check is that the
        // text was left alone.
        EXPECT_EQ(text.toStdString(), c.held ? c.held : c.text);
    }
}

} // namespace
