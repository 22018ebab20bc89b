/*
 * Sets up and hands out one shared spdlog logger, which writes to a rotating file or, when the
 * folder or file cannot be opened, to standard output. createLogger installs its logger through
 * setHandle, and get gives callers a shared copy until shutdown empties the handle. The logger is
 * held both by the atomic handle and by spdlog's registry under loggerName, so shutdown clears
 * both. On either destination OneLineFormatter escapes the message before the pattern is applied.
 */
#include "base/norvane_logger.h"

#include <algorithm>
#include <atomic>
#include <iostream>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "base/global_preferences_folder.h"

namespace NorvaneLogger
{
namespace
{
// Built on first use, so a line logged while other static objects are still being constructed
// finds a valid, empty handle.
std::atomic<std::shared_ptr<spdlog::logger>>& handle()
{
    static std::atomic<std::shared_ptr<spdlog::logger>> instance;
    return instance;
}

// Writes every message on one line: names from files, devices and the command line may hold line
// breaks and other control characters, which would start forged lines. A tab stays as it is.
class OneLineFormatter : public spdlog::formatter
{
public:
    explicit OneLineFormatter (std::unique_ptr<spdlog::formatter> inner) : pattern (std::move (inner)) {}

    void format (const spdlog::details::log_msg& message, spdlog::memory_buf_t& destination) override
    {
        const auto payload = message.payload;
        // Taken as unsigned, UTF-8 bytes from 0x80 up pass unescaped; as signed chars they would
        // be negative and count as below 0x20.
        const auto needsEscape = [] (unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; };
        if (std::none_of (payload.begin(), payload.end(), needsEscape))
        {
            pattern->format (message, destination);
            return;
        }
        std::string escaped;
        escaped.reserve (payload.size() + 16);
        for (const char c : payload)
        {
            const auto byte = static_cast<unsigned char> (c);
            if (! needsEscape (byte))
                escaped += c;
            else if (c == '\n')
                escaped += "\\n";
            else if (c == '\r')
                escaped += "\\r";
            else
                escaped += fmt::format ("\\x{:02x}", byte);
        }
        // The copy's payload is a view into `escaped`, which has to outlive the format call. Byte
        // 0x1b, for instance, comes out as the four characters \x1b.
        auto copy = message;
        copy.payload = spdlog::string_view_t (escaped.data(), escaped.size());
        pattern->format (copy, destination);
    }

    // spdlog clones a formatter to share it among loggers and sinks; a clone without the wrapper
    // would lose the escaping.
    std::unique_ptr<spdlog::formatter> clone() const override { return std::make_unique<OneLineFormatter> (pattern->clone()); }

private:
    std::unique_ptr<spdlog::formatter> pattern;
};

// Can reuse the file logger's name because a sink that fails to open throws before its logger is
// registered. If the name is already taken, spdlog throws here too and createLogger ends in
// Exception.
void fallBackToConsole (const std::string& why)
{
    auto logger = spdlog::stdout_logger_mt (loggerName);
    // Names from files and devices would forge lines on standard output as they would in the file.
    logger->set_formatter (std::make_unique<OneLineFormatter> (std::make_unique<spdlog::pattern_formatter>()));
    setHandle (logger);
    logger->error ("{}", why);
}
} // namespace

int levelFromString (const juce::String& name)
{
    // In the order of spdlog's level_enum, so the index is the level: "warn" gives 3.
    static const char* const names[] = { "trace", "debug", "info", "warn", "err", "critical", "off" };
    for (int i = 0; i < 7; ++i)
        if (name == names[i])
            return i;
    return 0;
}

// With maxFiles -1 and maxFileSize 0 the line names "LogNumFiles -1, LogFileSize 0" and the counts
// become 10 and 10485760. Zero files is accepted.
std::string replaceUnusableCounts (Options& options)
{
    const Options defaults;
    std::string replaced;
    const auto replace = [&replaced] (int& value, int fallback, const char* key) {
        replaced += (replaced.empty() ? "" : ", ") + std::string (key) + " " + std::to_string (value);
        value = fallback;
    };
    if (options.maxFiles < 0 || options.maxFiles > maxRotatedFiles)
        replace (options.maxFiles, defaults.maxFiles, "LogNumFiles");
    if (options.maxFileSize < 1)
        replace (options.maxFileSize, defaults.maxFileSize, "LogFileSize");
    if (replaced.empty())
        return {};
    return "Log settings out of range (" + replaced + "): the log keeps " + std::to_string (options.maxFiles) + " files of "
        + std::to_string (options.maxFileSize) + " bytes instead";
}

juce::File logFolder()
{
    return sharedAmbrelFolder();
}

void initialise (const Options& options, std::string_view fileName)
{
    createLogger (logFolder().getFullPathName(), options, fileName);
}

void createLogger (const juce::String& folderPath, const Options& options, std::string_view fileName)
{
    try
    {
        const juce::File folder (folderPath);
        if (! folder.isDirectory() && folder.createDirectory().failed())
        {
            fallBackToConsole ("Failed to create logging folder for Norvane Ambrel. Logging to stdout instead.");
            return;
        }

        const auto path = folder.getChildFile (juce::String (fileName.data(), fileName.size())).getFullPathName().toStdString();
        // Widened as spdlog expects: a negative count becomes huge and is refused by the sink.
        const auto maxSize = static_cast<std::size_t> (static_cast<std::int64_t> (options.maxFileSize));
        const auto maxFiles = static_cast<std::size_t> (static_cast<std::int64_t> (options.maxFiles));
        // Counts the sink refuses are the caller's fault and stay an error; a file that cannot be
        // opened (left behind by a run as another user, a read-only folder) must not stop the start.
        const bool countsRefused = maxSize == 0 || maxFiles > static_cast<std::size_t> (maxRotatedFiles);
        std::shared_ptr<spdlog::logger> logger;
        try
        {
            logger = spdlog::rotating_logger_mt (loggerName, path, maxSize, maxFiles, false);
        }
        catch (const spdlog::spdlog_ex& e)
        {
            // Goes to the outer handler, which prints the reason and throws Exception, so no
            // console logger takes over.
            if (countsRefused)
                throw;
            fallBackToConsole ("Failed to open the log file of Norvane Ambrel (" + std::string (e.what()) + "). Logging to stdout instead.");
            return;
        }
        setHandle (logger);

        // Works through spdlog's registry, so the logger has to be registered by now. The pattern
        // adds its line ending after the escaping, which leaves it a real line break.
        spdlog::set_formatter (std::make_unique<OneLineFormatter> (
            std::make_unique<spdlog::pattern_formatter> (linePattern, spdlog::pattern_time_type::local, "\r\n")));
        spdlog::set_level (static_cast<spdlog::level::level_enum> (options.level));
        logger->flush_on (static_cast<spdlog::level::level_enum> (options.flushLevel));
    }
    catch (const spdlog::spdlog_ex& e)
    {
        std::cout << "Log initialization failed: " << e.what() << std::endl;
        throw Exception();
    }
}

void shutdown()
{
    // Flushed while the handle still holds it. Dropping the name lets a later createLogger
    // register it again; a thread that already called get keeps its logger alive.
    if (auto logger = get())
        logger->flush();
    setHandle (nullptr);
    spdlog::drop (loggerName);
}

std::shared_ptr<spdlog::logger> get()
{
    return handle().load();
}

void setHandle (std::shared_ptr<spdlog::logger> logger)
{
    handle().store (std::move (logger));
}
} // namespace NorvaneLogger
