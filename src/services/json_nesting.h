#pragma once

#include <string_view>

// True when no bracket or brace in the JSON text opens deeper than maxDepth (brackets inside
// strings do not count). The framework's JSON parser recurses once per level without a limit, so
// text from outside is measured with this before it is parsed.
bool jsonNestingWithin (std::string_view text, int maxDepth);
