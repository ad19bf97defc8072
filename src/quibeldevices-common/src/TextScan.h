#pragma once
// A small scanf for the design software's texts: locale-independent (the client sets the
// user's locale process-wide) and with bounded string fields.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace quibel::devices::common::legacy_dsp::detail {

// Longest name that a "%s" or "%[^c]" field takes; a longer one fails the conversion.
constexpr std::size_t kMaxNameLength = 15;

using ScanTarget = std::variant<int*, unsigned*, float*, double*, std::string*>;

// Understands %d, %u, %f, %lf, %g, %s and %[^c]; blanks in the format skip any white
// space, other characters must match. Returns the number of fields converted before the
// first mismatch, like sscanf (0 instead of EOF).
int scanText(std::string_view input, std::string_view format, std::initializer_list<ScanTarget> targets);

// One "%lf\n" step of a value list: the value and the blanks after it are consumed.
bool scanNextDouble(std::string_view& input, double& value);

// The ASCII, locale-independent printf forms the FIR text needs.
std::string formatFixed(double value, int width, int precision); // "%W.Pf"
std::string formatInt(long long value, int width); // "%0Wd"

bool equalsIgnoreCase(std::string_view a, std::string_view b);

} // namespace quibel::devices::common::legacy_dsp::detail
