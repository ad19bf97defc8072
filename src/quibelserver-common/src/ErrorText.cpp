#include <quibelserver-common/ErrorText.h>

#include <quibelserver-common/BoundedJson.h>

#include <Poco/Exception.h>

#include <boost/lexical_cast.hpp>

#include <nlohmann/json.hpp>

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

std::string fileProblem(const std::string& name, const std::exception& e)
{
    if (dynamic_cast<const Poco::FileNotFoundException*>(&e) || dynamic_cast<const Poco::PathNotFoundException*>(&e))
        return name + " is missing";
    if (dynamic_cast<const nlohmann::json::parse_error*>(&e))
        return name + " is cut short or not JSON";
    if (dynamic_cast<const nlohmann::json::type_error*>(&e) || dynamic_cast<const nlohmann::json::out_of_range*>(&e)
        || dynamic_cast<const nlohmann::json::invalid_iterator*>(&e))
        return name + " holds a value of the wrong kind";
    if (dynamic_cast<const boost::bad_lexical_cast*>(&e))
        return name + " holds a value that is not a number";
    if (dynamic_cast<const Poco::Exception*>(&e))
        return name + " cannot be read";
    std::string what = e.what();
    // A bound's text names the file by its path in the working folder.
    if (dynamic_cast<const JsonBoundsError*>(&e) && !what.empty() && what[0] == '/') {
        if (const auto at = what.find(": "); at != std::string::npos)
            what = what.substr(at + 2);
    }
    return name + ": " + what;
}

} // namespace server
} // namespace quibel
