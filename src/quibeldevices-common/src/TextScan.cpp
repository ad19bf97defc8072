#include "TextScan.h"

#include <cassert>
#include <charconv>
#include <cstdio>
#include <limits>
#include <system_error>

namespace quibel::devices::common::legacy_dsp::detail {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

class Cursor {
public:
    explicit Cursor(std::string_view s) : m_s(s) {}

    void skipBlanks()
    {
        while (m_pos < m_s.size() && isBlank(m_s[m_pos]))
            ++m_pos;
    }
    bool atEnd() const { return m_pos >= m_s.size(); }
    char peek() const { return m_s[m_pos]; }
    void advance(std::size_t n = 1) { m_pos += n; }
    const char* here() const { return m_s.data() + m_pos; }
    const char* end() const { return m_s.data() + m_s.size(); }

    bool readInteger(long long& value)
    {
        skipBlanks();
        bool negative = false;
        if (!atEnd() && (peek() == '+' || peek() == '-')) {
            negative = peek() == '-';
            advance();
        }
        unsigned long long magnitude = 0;
        const auto [ptr, ec] = std::from_chars(here(), end(), magnitude, 10);
        if (ec != std::errc() || magnitude > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
            return false;
        advance(static_cast<std::size_t>(ptr - here()));
        value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
        return true;
    }

    template <typename T>
    bool readFloating(T& value)
    {
        skipBlanks();
        const char* start = here();
        if (start != end() && *start == '+')
            ++start;
        T parsed{};
        const auto [ptr, ec] = std::from_chars(start, end(), parsed, std::chars_format::general);
        if (ec != std::errc())
            return false;
        advance(static_cast<std::size_t>(ptr - here()));
        value = parsed;
        return true;
    }

    // Up to a blank (stopChar 0) or up to stopChar; at least one character.
    bool readName(std::string& value, char stopChar)
    {
        if (stopChar == 0)
            skipBlanks();
        std::size_t n = 0;
        while (m_pos + n < m_s.size()
               && (stopChar == 0 ? !isBlank(m_s[m_pos + n]) : m_s[m_pos + n] != stopChar))
            ++n;
        if (n == 0 || n > kMaxNameLength)
            return false;
        value.assign(m_s.substr(m_pos, n));
        advance(n);
        return true;
    }

private:
    std::string_view m_s;
    std::size_t m_pos = 0;
};

} // namespace

int scanText(std::string_view input, std::string_view format, std::initializer_list<ScanTarget> targets)
{
    Cursor in(input);
    auto target = targets.begin();
    int converted = 0;
    std::size_t f = 0;
    while (f < format.size()) {
        const char c = format[f];
        if (isBlank(c)) {
            in.skipBlanks();
            ++f;
            continue;
        }
        if (c != '%') {
            if (in.atEnd() || in.peek() != c)
                return converted;
            in.advance();
            ++f;
            continue;
        }
        ++f;
        if (f < format.size() && format[f] == 'l')
            ++f;
        if (f >= format.size() || target == targets.end())
            return converted;
        const char conv = format[f++];
        bool ok = false;
        switch (conv) {
        case 'd':
        case 'u': {
            long long v = 0;
            ok = in.readInteger(v);
            if (ok && conv == 'd') {
                ok = v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
                if (ok)
                    *std::get<int*>(*target) = static_cast<int>(v);
            } else if (ok) {
                // As strtoul: a negative value wraps.
                ok = v >= -static_cast<long long>(std::numeric_limits<unsigned>::max())
                    && v <= static_cast<long long>(std::numeric_limits<unsigned>::max());
                if (ok)
                    *std::get<unsigned*>(*target) = static_cast<unsigned>(v);
            }
            break;
        }
        case 'f':
        case 'g':
            if (auto* fp = std::get_if<float*>(&*target))
                ok = in.readFloating(**fp);
            else
                ok = in.readFloating(*std::get<double*>(*target));
            break;
        case 's':
            ok = in.readName(*std::get<std::string*>(*target), 0);
            break;
        case '[': {
            // Only the negated single-character set "[^c]" is needed.
            if (f + 2 >= format.size() || format[f] != '^' || format[f + 2] != ']')
                return converted;
            const char stop = format[f + 1];
            f += 3;
            ok = in.readName(*std::get<std::string*>(*target), stop);
            break;
        }
        default:
            assert(false && "unsupported conversion");
            return converted;
        }
        if (!ok)
            return converted;
        ++converted;
        ++target;
    }
    return converted;
}

bool scanNextDouble(std::string_view& input, double& value)
{
    Cursor in(input);
    if (!in.readFloating(value))
        return false;
    in.skipBlanks();
    input.remove_prefix(static_cast<std::size_t>(in.here() - input.data()));
    return true;
}

std::string formatFixed(double value, int width, int precision)
{
    char buf[512];
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, precision);
    std::string digits = ec == std::errc() ? std::string(buf, ptr) : std::string("nan");
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
    return digits;
}

std::string formatInt(long long value, int width)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", width, value);
    return buf;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace quibel::devices::common::legacy_dsp::detail
