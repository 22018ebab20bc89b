#pragma once

#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

#include <juce_core/juce_core.h>

// A first-in, first-out list kept in blocks of `blockSize` items. A loop queuing 100,000 requests
// on the message thread then allocates once per block, where a deque allocates every few items;
// blocks that drain are kept (up to `keptBlocks`) for the next items, so a steady trickle allocates
// nothing and the next long burst writes into memory that is already mapped instead of faulting in
// fresh pages. Blocks are filled in place: growing never moves what is already queued. Not
// thread-safe: the owner locks.
template <class Item, size_t blockSize = 1024, size_t keptBlocks = 128>
class ReusableFifo
{
public:
    bool empty() const { return count == 0; }
    size_t size() const { return count; }

    void push (Item item) { emplace (std::move (item)); }

    // Made in its place: each move of a request costs a loop of 100,000 requests its share.
    template <class... Args>
    void emplace (Args&&... args)
    {
        if (blocks.empty() || blocks.back().size() == blockSize)
            blocks.push_back (takeSpareBlock());
        blocks.back().emplace_back (std::forward<Args> (args)...);
        ++count;
    }

    Item pop()
    {
        jassert (! empty());
        auto& front = blocks.front();
        auto item = std::move (front[head++]);
        --count;
        if (head == front.size())
        {
            // The last block, drained, takes the next items from its start.
            if (blocks.size() == 1)
                front.clear();
            else
            {
                keepAsSpare (std::move (front));
                blocks.pop_front();
            }
            head = 0;
        }
        return item;
    }

private:
    std::vector<Item> takeSpareBlock()
    {
        std::vector<Item> block;
        if (! spares.empty())
        {
            block = std::move (spares.back());
            spares.pop_back();
        }
        else
            block.reserve (blockSize);
        return block;
    }

    void keepAsSpare (std::vector<Item>&& block)
    {
        block.clear();
        if (spares.size() < keptBlocks)
            spares.push_back (std::move (block));
    }

    std::deque<std::vector<Item>> blocks;
    // The most recently drained block last: its memory is the likeliest still to be in the cache.
    std::vector<std::vector<Item>> spares;
    size_t head = 0, count = 0;
};
