// The TBX welcome reader fed as a serial port delivers: a chunking byte, then the device's text.
// What must hold: it stops at the first piece that completes a message, shows the prompt or
// reaches the limit, never later, and never reads past 4 KiB and one piece; a complete message
// ends with an empty line and gives a non-empty device line of at most 63 characters, and a
// version only when it matched two fields, each a single cut line.

#include "FuzzSupport.h"
#include "TbxFuzzSupport.h"

#include <quibeldevices-pelko/TBXFrames.h>

#include <string>

using namespace vesk::fuzz;
using namespace quibel::devices::tbx;

namespace {

bool singleLine(const std::string& text)
{
    return text.size() <= WELCOME_FIELD_MAX && text.find('\n') == std::string::npos;
}

} // namespace

VESK_FUZZ_TARGET(tbx_welcome)
{
    if (size < 1)
        return 0;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;

    WelcomeReader reader;
    TbxChunks chunks(data[0], length);
    WelcomeReader::Result result = WelcomeReader::NeedMore;
    std::size_t at = 0;
    for (std::size_t chunk = 0; at < length && result == WelcomeReader::NeedMore; at += chunk) {
        chunk = chunks.next(at);
        result = reader.append(text + at, chunk);
    }
    const std::string seen(text, at);
    VESK_FUZZ_CHECK(reader.size() == at, "the reader lost or invented bytes");
    VESK_FUZZ_CHECK(at < WELCOME_LIMIT + 64, "the reader went on past its limit");

    switch (result) {
    case WelcomeReader::NeedMore:
        VESK_FUZZ_CHECK(at == length && at < WELCOME_LIMIT, "the reader wants more after the end or the limit");
        break;
    case WelcomeReader::Prompt:
        VESK_FUZZ_CHECK(seen.find("command") != std::string::npos, "a prompt without the word");
        break;
    case WelcomeReader::TooLong:
        VESK_FUZZ_CHECK(at >= WELCOME_LIMIT, "given up on before the limit");
        break;
    case WelcomeReader::Complete: {
        const WelcomeParse& parsed = reader.parsed();
        VESK_FUZZ_CHECK(welcomeComplete(seen), "a message without its empty line");
        VESK_FUZZ_CHECK(parsed.fields >= 1 && parsed.fields <= 6, "a message of no fields");
        VESK_FUZZ_CHECK(!parsed.device.empty() && singleLine(parsed.device), "the device line is not one cut line");
        VESK_FUZZ_CHECK(singleLine(parsed.version), "the version is not one cut line");
        VESK_FUZZ_CHECK(parsed.fields >= 2 || parsed.version.empty(), "a version from a one-field message");
        break;
    }
    }
    return 0;
}

VESK_FUZZ_SEEDS(tbx_welcome)
{
    const std::string standard = "Device: Pelko Amplifier\nDevice-Version: 1.0.0\nProtocol-Version: 1.0\n"
                                 "Services: 3,6\nMaximum frame size: 8192\nMaximum object queries per frame: 1\n\n";
    return {
        {"standard", "\x03" + standard},
        {"device-only", "\x01" "Device: Pelko Amplifier\n\n"},
        {"noise-first", "\x07\x7f\x03 boot 42\n\n" + standard},
        {"prompt", "\x02" "Enter command> \n" + standard},
        {"long-lines", "\x05" "Device: " + std::string(200, 'D') + "\nDevice-Version: " + std::string(200, 'V')
                           + "\n\n"},
        {"bootloader", "\x04" "Device: Pelko Bootloader\nDevice-Version: 0.9\n\n"},
        {"endless", std::string(1, '\0') + std::string(4200, 'x')},
    };
}
