/*
 * Runs short byte strings through SysexSplitter and checks both the messages it finds and the
 * bytes it passes over. A helper drains a splitter into copied messages for a table of cases,
 * while two tests call next() directly, past the end and on no bytes. In the table, message bytes
 * and skipped bytes add up to the input's size.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jobs/sysex_splitter.h"

namespace
{
using Bytes = std::vector<uint8_t>;

struct Split
{
    std::vector<Bytes> messages;
    size_t skipped = 0;
};

Split split (const Bytes& bytes)
{
    Split result;
    SysexSplitter splitter (bytes.data(), bytes.size());
    // The spans hold offsets into bytes, so each message is copied out here. The skipped count is
    // read only after the loop, when it also covers an unfinished tail.
    while (const auto span = splitter.next())
        result.messages.emplace_back (bytes.begin() + static_cast<long> (span->offset),
                                      bytes.begin() + static_cast<long> (span->offset + span->size));
    result.skipped = splitter.skippedBytes();
    return result;
}
} // namespace

TEST (SysexSplitter, MessagesRunFromAnF0ToTheNextF7)
{
    struct Case
    {
        std::string name;
        Bytes file;
        std::vector<Bytes> messages;
        size_t skipped;
    };
    // In the case with an inner F0, the open message F0 01 is dropped as 2 skipped bytes, and the
    // message is the 3 bytes from the second F0 on.
    const Case cases[] = {
        { "two messages", { 0xF0, 0x01, 0xF7, 0xF0, 0x02, 0xF7 }, { { 0xF0, 0x01, 0xF7 }, { 0xF0, 0x02, 0xF7 } }, 0 },
        { "an unfinished last message", { 0xF0, 0x01, 0xF7, 0xF0, 0x02 }, { { 0xF0, 0x01, 0xF7 } }, 2 },
        { "junk before the first F0", { 0x11, 0x22, 0xF7, 0xF0, 0x01, 0xF7 }, { { 0xF0, 0x01, 0xF7 } }, 3 },
        { "junk between messages", { 0xF0, 0xF7, 0x40, 0x41, 0xF0, 0x02, 0x03, 0xF7 }, { { 0xF0, 0xF7 }, { 0xF0, 0x02, 0x03, 0xF7 } }, 2 },
        { "an F0 inside an open message starts anew", { 0xF0, 0x01, 0xF0, 0x02, 0xF7 }, { { 0xF0, 0x02, 0xF7 } }, 2 },
        { "no F7 at all", { 0xF0, 0x01, 0x02 }, {}, 3 },
        { "F7 without F0", { 0x01, 0xF7 }, {}, 2 },
        { "empty", {}, {}, 0 },
        { "a lone F0 at the end", { 0xF0, 0x01, 0xF7, 0xF0 }, { { 0xF0, 0x01, 0xF7 } }, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = split (c.file);
        EXPECT_EQ (result.messages, c.messages);
        EXPECT_EQ (result.skipped, c.skipped);
    }
}

TEST (SysexSplitter, EndsForGoodOnceTheBytesAreUsedUp)
{
    const Bytes bytes { 0xF0, 0x01, 0xF7 };
    SysexSplitter splitter (bytes.data(), bytes.size());
    ASSERT_TRUE (splitter.next().has_value());
    EXPECT_FALSE (splitter.next().has_value());
    EXPECT_FALSE (splitter.next().has_value());
    EXPECT_EQ (splitter.skippedBytes(), 0u);
}

TEST (SysexSplitter, NothingAtAllIsNoMessage)
{
    SysexSplitter splitter (nullptr, 0);
    EXPECT_FALSE (splitter.next().has_value());
    EXPECT_EQ (splitter.skippedBytes(), 0u);
}
