#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// Cuts the bytes of a SysEx file into its messages, one at a time, without copying: a message runs
// from an F0 to the next F7. Bytes outside a message are skipped, and an F0 inside an open message
// abandons the open part and starts the message anew, so that every message handed out starts
// with F0, ends with F7 and holds neither in between. The bytes must outlive the splitter.
class SysexSplitter
{
public:
    struct Span
    {
        size_t offset = 0;
        size_t size = 0;
    };

    SysexSplitter (const uint8_t* bytes, size_t size) : data (bytes), total (size) {}

    // The next message, or nothing once the bytes are used up.
    std::optional<Span> next();

    // The bytes passed over so far that belong to no message.
    size_t skippedBytes() const { return skipped; }

private:
    const uint8_t* data;
    size_t total;
    size_t position = 0;
    size_t skipped = 0;
};
