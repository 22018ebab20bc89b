#pragma once

#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

#include <juce_core/juce_core.h>

// A first-in, first-out list kept in blocks of `blockSize` items. A loop queuing 100,000 requests
// on the message thread then allocates once per block, where a deque allocates every few items; a
// block that drains is kept for the next items, so a steady trickle allocates nothing. Blocks are
// filled in place: growing never moves what is already queued. Not thread-safe: the owner locks.
template <class Item, size_t blockSize = 1024>
class ReusableFifo
{
public:
    bool empty() const { return count == 0; }
    size_t size() const { return count; }

    void push (Item item)
    {
        if (blocks.empty() || blocks.back().size() == blockSize)
            blocks.push_back (takeSpareBlock());
        blocks.back().push_back (std::move (item));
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
        if (spare.capacity() != 0)
            block.swap (spare);
        else
            block.reserve (blockSize);
        return block;
    }

    void keepAsSpare (std::vector<Item>&& block)
    {
        block.clear();
        if (spare.capacity() == 0)
            spare = std::move (block);
    }

    std::deque<std::vector<Item>> blocks;
    std::vector<Item> spare;
    size_t head = 0, count = 0;
};
