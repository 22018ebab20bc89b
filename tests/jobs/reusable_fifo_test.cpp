#include <deque>
#include <string>

#include <gtest/gtest.h>

#include "jobs/reusable_fifo.h"

// Pushes and pops in the given pattern ('+' pushes the next number, '-' pops one) on the list and on
// a deque, and expects the same items in the same order, across the block boundaries.
TEST (ReusableFifoTest, KeepsTheOrderAcrossBlocksWhateverTheInterleaving)
{
    struct Case
    {
        const char* what;
        std::string pattern;
    };
    const Case cases[] = {
        { "fill three blocks, drain", std::string (12, '+') + std::string (12, '-') },
        { "drain exactly one block while the next fills", "++++-+-+-+-+---" },
        { "empty and fill again", "++-+--++++++---+----" },
        { "one in, one out", "+-+-+-+-+-+-+-+-+-" },
        { "a partly drained last block filled on", "+++--+++++----+++-----" },
        { "a long burst after a trickle", "+-+-" + std::string (40, '+') + std::string (40, '-') },
        { "a second burst in the blocks the first left", std::string (40, '+') + std::string (40, '-') + std::string (30, '+') + std::string (10, '-') + std::string (20, '+') + std::string (40, '-') },
    };
    for (const auto& c : cases)
    {
        ReusableFifo<std::string, 4> fifo;
        std::deque<std::string> expected;
        int next = 0;
        for (const auto step : c.pattern)
        {
            if (step == '+')
            {
                fifo.push (std::to_string (next));
                expected.push_back (std::to_string (next++));
            }
            else
            {
                ASSERT_FALSE (fifo.empty()) << c.what;
                EXPECT_EQ (fifo.pop(), expected.front()) << c.what;
                expected.pop_front();
            }
            ASSERT_EQ (fifo.size(), expected.size()) << c.what;
        }
    }
}
