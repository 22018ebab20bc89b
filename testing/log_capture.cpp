/*
 * Records what is logged so that a test can compare texts and levels. While a ScopedLogCapture
 * lives, the logger handle points at a logger that writes to a CaptureSink; sink_it_ appends each
 * message to one list, which the queries copy or search.
 */
#include "testing/log_capture.h"

#include "base/norvane_logger.h"

namespace ferrin::testing
{
std::vector<CapturedLine> CaptureSink::lines() const
{
    const std::lock_guard<std::mutex> guard (linesLock);
    return captured;
}

bool CaptureSink::contains (spdlog::level::level_enum level, const std::string& text) const
{
    const std::lock_guard<std::mutex> guard (linesLock);
    for (const auto& line : captured)
        if (line.level == level && line.text == text)
            return true;
    return false;
}

int CaptureSink::count (const std::string& text) const
{
    const std::lock_guard<std::mutex> guard (linesLock);
    int n = 0;
    for (const auto& line : captured)
        n += line.text == text ? 1 : 0;
    return n;
}

bool CaptureSink::anyContaining (const std::string& fragment) const
{
    const std::lock_guard<std::mutex> guard (linesLock);
    for (const auto& line : captured)
        if (line.text.find (fragment) != std::string::npos)
            return true;
    return false;
}

void CaptureSink::clear()
{
    const std::lock_guard<std::mutex> guard (linesLock);
    captured.clear();
}

void CaptureSink::sink_it_ (const spdlog::details::log_msg& msg)
{
    // The base class calls this under its own mutex, which the queries do not take; linesLock is
    // what keeps them apart from a thread that is logging.
    const std::lock_guard<std::mutex> guard (linesLock);
    // The payload is a view that ends with the call, hence the copy.
    captured.push_back ({ msg.level, std::string (msg.payload.data(), msg.payload.size()) });
}

ScopedLogCapture::ScopedLogCapture()
    : captureSink (std::make_shared<CaptureSink>()),
      previous (NorvaneLogger::get())
{
    auto logger = std::make_shared<spdlog::logger> ("test_capture", captureSink);
    // The default level, info, would drop debug and trace lines before they reach the sink.
    logger->set_level (spdlog::level::trace);
    NorvaneLogger::setHandle (logger);
}

ScopedLogCapture::~ScopedLogCapture()
{
    NorvaneLogger::setHandle (previous);
}
} // namespace ferrin::testing
