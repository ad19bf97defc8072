#pragma once

// What a reason told to the user must not hold: a library's own wording (the JSON parser's, a
// cast's, the file library's) or a path in the temporary folder, where projects are unpacked.

#include <filesystem>
#include <string>
#include <system_error>

namespace userwords {

// The first text in reason that is no word for the user; empty when there is none.
inline std::string notForTheUser(const std::string& reason)
{
    static const char* const libraryWords[] = {
        "json.exception", "parse error", "syntax error", "unexpected end of input", "last read:", "type must be",
        "cannot use", "lexical cast", "File not found", "key '", "std::", "basic_string",
    };
    for (const char* words : libraryWords)
        if (reason.find(words) != std::string::npos)
            return words;
    std::error_code ignored;
    const std::string temporary = std::filesystem::temp_directory_path(ignored).string();
    for (const std::string& folder : {std::string("vesk-project-"), temporary})
        if (!folder.empty() && reason.find(folder) != std::string::npos)
            return folder;
    return {};
}

} // namespace userwords
