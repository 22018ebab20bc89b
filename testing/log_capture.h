#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

namespace ferrin::testing
{
struct CapturedLine
{
    spdlog::level::level_enum level;
    std::string text;
};

// A sink that keeps every line so tests can assert exact texts and levels.
class CaptureSink : public spdlog::sinks::base_sink<std::mutex>
{
public:
    std::vector<CapturedLine> lines() const;
    bool contains (spdlog::level::level_enum level, const std::string& text) const;
    int count (const std::string& text) const;
    bool anyContaining (const std::string& fragment) const;
    void clear();

protected:
    void sink_it_ (const spdlog::details::log_msg& msg) override;
    void flush_() override {}

private:
    mutable std::mutex linesLock;
    std::vector<CapturedLine> captured;
};

// Installs a capturing logger as the process-wide handle for its lifetime (trace and up).
class ScopedLogCapture
{
public:
    ScopedLogCapture();
    ~ScopedLogCapture();

    CaptureSink& sink() { return *captureSink; }
    bool contains (spdlog::level::level_enum level, const std::string& text) const { return captureSink->contains (level, text); }
    int count (const std::string& text) const { return captureSink->count (text); }

private:
    std::shared_ptr<CaptureSink> captureSink;
    std::shared_ptr<spdlog::logger> previous;
};
} // namespace ferrin::testing
