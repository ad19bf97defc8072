/*
 * Reads and writes single bits of a byte array under two numberings: the plain pair counts from
 * the most significant bit of a byte, the r pair from the least. Bit 10 lies in byte 1, with mask
 * 0x20 for the first and 0x04 for the second.
 */
#include <quibeldevices-common/BitFields.h>

namespace quibel::devices::common {

namespace {

constexpr std::uint8_t msbFirstMask(std::uint16_t n) { return static_cast<std::uint8_t>(0x80u >> (n % 8)); }
constexpr std::uint8_t lsbFirstMask(std::uint16_t n) { return static_cast<std::uint8_t>(1u << (n % 8)); }

// A non-zero value of whatever size sets the bit; the byte's other seven bits stay.
void put(std::uint8_t* bits, std::uint16_t n, std::uint8_t mask, char value)
{
    if (value != 0)
        bits[n / 8] = static_cast<std::uint8_t>(bits[n / 8] | mask);
    else
        bits[n / 8] = static_cast<std::uint8_t>(bits[n / 8] & ~mask);
}

} // namespace

std::uint8_t getonebit(const std::uint8_t* bits, std::uint16_t n)
{
    return (bits[n / 8] & msbFirstMask(n)) ? 1 : 0;
}

void setonebit(std::uint8_t* bits, std::uint16_t n, char value)
{
    put(bits, n, msbFirstMask(n), value);
}

std::uint8_t rgetonebit(const std::uint8_t* bits, std::uint16_t n)
{
    return (bits[n / 8] & lsbFirstMask(n)) ? 1 : 0;
}

void rsetonebit(std::uint8_t* bits, std::uint16_t n, char value)
{
    put(bits, n, lsbFirstMask(n), value);
}

} // namespace quibel::devices::common
