#include <quibelserver-common/ErrorText.h>

#include <quibelserver-common/BoundedJson.h>

#include <Poco/Exception.h>

#include <boost/lexical_cast.hpp>
#include <boost/system/system_error.hpp>
#include <boost/uuid/uuid.hpp>

#include <nlohmann/json.hpp>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>
#include <typeinfo>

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

int systemErrorOf(const std::exception& e)
{
    if (const auto* system = dynamic_cast<const std::system_error*>(&e))
        return system->code().value();
    if (const auto* boostSystem = dynamic_cast<const boost::system::system_error*>(&e))
        return boostSystem->code().value();
    if (const auto* poco = dynamic_cast<const Poco::Exception*>(&e))
        return poco->code() > 0 ? poco->code() : 0;
    return 0;
}

std::string systemErrorInWords(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return "the disk is full";
    default:
        break;
    }
    std::string words = std::strerror(error);
    if (!words.empty())
        words[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(words[0])));
    return words;
}

namespace {

// The line a parse error of the JSON library names ("parse error at line 12, column 4: ...").
std::string lineOf(const nlohmann::json::parse_error& e)
{
    const char marker[] = " at line ";
    const char* at = std::strstr(e.what(), marker);
    if (!at)
        return {};
    at += sizeof marker - 1;
    std::size_t digits = 0;
    while (std::isdigit(static_cast<unsigned char>(at[digits])))
        ++digits;
    return std::string(at, digits);
}

// The program's own text; a bound's text names the file by its path in the working folder.
std::string ownText(const std::exception& e, const std::string& name = {})
{
    std::string what = e.what();
    if (!dynamic_cast<const JsonBoundsError*>(&e))
        return what;
    if (const auto at = what.find("/" + name + ": "); !name.empty() && at != std::string::npos)
        return what.substr(at + name.size() + 3);
    if (!what.empty() && what[0] == '/') {
        if (const auto at = what.find(": "); at != std::string::npos)
            what = what.substr(at + 2);
    }
    return what;
}

} // namespace

std::string libraryProblem(const std::exception& e)
{
    if (dynamic_cast<const Poco::FileNotFoundException*>(&e) || dynamic_cast<const Poco::PathNotFoundException*>(&e))
        return "is missing";
    if (const auto* parse = dynamic_cast<const nlohmann::json::parse_error*>(&e)) {
        const std::string line = lineOf(*parse);
        return "is cut short or not JSON" + (line.empty() ? std::string() : " (line " + line + ")");
    }
    // Reading a value as what it is not: type_error, out_of_range, invalid_iterator and the rest.
    if (dynamic_cast<const nlohmann::json::exception*>(&e))
        return "holds a value of the wrong kind";
    if (const auto* cast = dynamic_cast<const boost::bad_lexical_cast*>(&e))
        return cast->target_type() == typeid(boost::uuids::uuid) ? "holds a value that is not an id"
                                                                  : "holds a value that is not a number";
    // Their texts name paths in the working folder.
    if (dynamic_cast<const Poco::Exception*>(&e) || dynamic_cast<const std::system_error*>(&e)
        || dynamic_cast<const boost::system::system_error*>(&e) || dynamic_cast<const std::bad_alloc*>(&e))
        return "cannot be read";
    return {};
}

std::string fileProblem(const std::string& name, const std::exception& e)
{
    const std::string problem = libraryProblem(e);
    return problem.empty() ? name + ": " + ownText(e, name) : name + " " + problem;
}

std::string projectProblem(const std::exception& e)
{
    const std::string problem = libraryProblem(e);
    return problem.empty() ? ownText(e) : "a file of the project " + problem;
}

} // namespace server
} // namespace quibel
