#include "services/bounded_json.h"

#include "services/json_parser_guard.h"

namespace norvane::juce_tools
{
namespace
{
// No document of ours holds numbers of more digits than these, nor exponents of more than four.
constexpr int maxNumberDigits = 18;
constexpr int maxExponentDigits = 4;
} // namespace

juce::var parseJsonBounded (const juce::String& text, int maxDepth)
{
    const auto utf8 = text.toUTF8();
    if (! isSafeForJsonParser ({ utf8.getAddress(), utf8.sizeInBytes() - 1 }, maxDepth, maxNumberDigits, maxExponentDigits))
        return {};
    return juce::JSON::parse (text);
}
} // namespace norvane::juce_tools
