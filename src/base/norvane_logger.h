#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <juce_core/juce_core.h>
#include <spdlog/logger.h>

// The one process-wide log. Set up once at start-up; any thread may log afterwards.
namespace NorvaneLogger
{
struct Options
{
    int maxFiles = 10;
    int maxFileSize = 10485760;
    int level = 2;
    int flushLevel = 2;
};

class Exception : public std::runtime_error
{
public:
    Exception() : std::runtime_error ("Failed to get log instance") {}
};

inline constexpr const char* loggerName = "norvane_logger";
// The most rotated files the file sink accepts.
inline constexpr int maxRotatedFiles = 200000;

// Puts the default in place of a file count or file size that the file sink would refuse or take
// for nonsense (a negative count, more than maxRotatedFiles files, a size below one byte). Returns
// one line naming what was replaced, for the log; empty when both were usable.
std::string replaceUnusableCounts (Options& options);
inline constexpr const char* linePattern = "%d%m%C %H:%M:%S:%e P%P T%t %l %v";

// Exact, case-sensitive spdlog short names; anything else is trace (0).
int levelFromString (const juce::String& name);

// The log's folder: the one shared with the companion product (sharedAmbrelFolder).
juce::File logFolder();

void initialise (const Options& options, std::string_view fileName);
void createLogger (const juce::String& folderPath, const Options& options, std::string_view fileName);

// Flushes, releases the handle and unregisters the name.
void shutdown();

// The process-wide handle; empty before set-up and after shutdown.
std::shared_ptr<spdlog::logger> get();

// Installs a logger as the handle (used by set-up, and by tests that capture lines).
void setHandle (std::shared_ptr<spdlog::logger> logger);
} // namespace NorvaneLogger
