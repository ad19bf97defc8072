#include <quibelserver-common/ErrorText.h>

#include <Poco/Exception.h>

#include <cstring>

namespace quibel {
namespace server {

std::string errorText(const std::exception& e)
{
    if (const auto* poco = dynamic_cast<const Poco::Exception*>(&e)) {
        std::string text = poco->displayText();
        // Poco words some reasons its own way ("no space left on device"); the code is the
        // system's error number, whose own text is what a user can look up.
        if (poco->code() > 0) {
            const std::string reason = std::strerror(poco->code());
            if (text.find(reason) == std::string::npos)
                text += " (" + reason + ")";
        }
        return text;
    }
    return e.what();
}

} // namespace server
} // namespace quibel
