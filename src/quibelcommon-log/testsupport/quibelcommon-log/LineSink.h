#pragma once
// Test helper: the launcher's file sink settings, one line per record, no header or footer.

#include <quibelcommon-log/Log.h>

#include <string>

namespace quibel::common::log::test {

inline LoggerConfig lineSinkConfig(const boost::filesystem::path& directory, const std::string& fileName)
{
    LoggerConfig config;
    config.directory = directory;
    config.fileName = fileName;
    config.header.clear();
    config.footer.clear();
    config.formatter = makeLineFormatter();
    return config;
}

} // namespace quibel::common::log::test
