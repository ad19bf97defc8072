/*
 * Adds a Boost.Log sink to the logging core for as long as the object lives, so a test can inspect
 * what was logged or wait for it. The core passes a record to the synchronous sink on the thread
 * that logs it; Backend::consume appends it to the owner's list under the owner's mutex and wakes
 * the waiters. The queries take the same mutex and return copies, so they can run while other
 * threads still log.
 */
#pragma once
// Test helper: collects every record of the global logger while it lives.

#include <quibelcommon-log/Log.h>

#include <boost/log/attributes/value_extraction.hpp>
#include <boost/log/core.hpp>
#include <boost/log/expressions/message.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace quibel::common::log::test {

// Severity and message text of one record.
using Record = std::pair<SeverityLevel, std::string>;

class LogCapture {
public:
    LogCapture()
        : m_backend(boost::make_shared<Backend>(*this))
        , m_sink(boost::make_shared<Sink>(m_backend))
    {
        ::boost::log::core::get()->add_sink(m_sink);
    }
    // The backend holds a plain reference to this object, so the sink must leave the core before
    // the mutex and the list are destroyed.
    ~LogCapture()
    {
        ::boost::log::core::get()->remove_sink(m_sink);
        m_sink->flush();
    }
    // A copy would share a sink that still writes into the original object.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Record> records() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records;
    }

    // The records whose message contains the text, in the order they came.
    std::vector<Record> recordsWith(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Record> found;
        for (const auto& record : m_records)
            if (record.second.find(text) != std::string::npos)
                found.push_back(record);
        return found;
    }

    // The messages that contain one of the texts, in the order they came.
    std::vector<std::string> matching(const std::vector<std::string>& texts) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> found;
        for (const auto& record : m_records)
            if (std::any_of(texts.begin(), texts.end(),
                            [&](const std::string& text) { return record.second.find(text) != std::string::npos; }))
                found.push_back(record.second);
        return found;
    }

    // An empty text is found in any message, so this is then true as soon as one record exists.
    bool contains(const std::string& text) const { return !recordsWith(text).empty(); }

    // Every message, each on a line of its own.
    std::string text() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::string all;
        for (const auto& record : m_records)
            all += record.second + '\n';
        return all;
    }

    // Waits until a message contains the text; returns that message (empty on time-out).
    std::string waitFor(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        std::string found;
        // The predicate runs before the first wait, so a message that is already stored returns at
        // once. The wait releases the mutex, otherwise consume could not add the awaited record.
        m_changed.wait_for(lock, timeout, [&] {
            for (const auto& record : m_records)
                if (record.second.find(text) != std::string::npos) {
                    found = record.second;
                    return true;
                }
            return false;
        });
        return found;
    }

private:
    struct Backend : ::boost::log::sinks::basic_sink_backend<::boost::log::sinks::synchronized_feeding> {
        explicit Backend(LogCapture& owner)
            : owner(owner)
        {
        }
        // A record without a Severity attribute of this type is stored as ALL, and one without a
        // message as an empty string, so no record is dropped.
        void consume(const ::boost::log::record_view& record)
        {
            const auto severity = ::boost::log::extract<SeverityLevel>("Severity", record);
            const auto message = record[::boost::log::expressions::smessage];
            std::lock_guard<std::mutex> lock(owner.m_mutex);
            owner.m_records.emplace_back(severity ? *severity : ALL, message ? *message : std::string());
            owner.m_changed.notify_all();
        }
        LogCapture& owner;
    };
    using Sink = ::boost::log::sinks::synchronous_sink<Backend>;

    mutable std::mutex m_mutex;
    // Mutable, like the mutex, because the const queries lock and wait.
    mutable std::condition_variable m_changed;
    std::vector<Record> m_records;
    boost::shared_ptr<Backend> m_backend;
    // Built from m_backend, so it must stay declared after it.
    boost::shared_ptr<Sink> m_sink;
};

} // namespace quibel::common::log::test
