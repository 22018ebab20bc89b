#pragma once

#include <string>
#include <vector>

// Slots copied or cut in a data-slot table, shared by the tables of one kind of data so that a
// copy in one column can be pasted in another. At most one of the lists is filled at a time.
struct SlotClipboard
{
    std::vector<std::string> copied;
    std::vector<std::string> cut;

    bool isEmpty() const { return copied.empty() && cut.empty(); }
};

// The data root of a slot or data path: "/projects" of "/projects/12", "/soundbanks" of
// "/soundbanks/A/3". Slots are copied and moved only between paths of one root.
std::string dataRootOf (const std::string& path);
