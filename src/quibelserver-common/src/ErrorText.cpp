#include <quibelserver-common/ErrorText.h>

#include <Poco/Exception.h>

namespace quibel {
namespace server {

std::string errorText(const std::exception& e)
{
    if (const auto* poco = dynamic_cast<const Poco::Exception*>(&e))
        return poco->displayText();
    return e.what();
}

} // namespace server
} // namespace quibel
