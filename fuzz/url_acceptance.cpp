// Arbitrary text as a link from the network: whatever is accepted must be a plain https link that no
// shell or launcher script could read as syntax.
#include <cstddef>
#include <cstdint>

#include "base/utf8_text.h"
#include "services/url_launcher.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Text reaches the program only through validText (malformed UTF-8 as U+FFFD).
    const auto url = validText (reinterpret_cast<const char*> (data), size);
    if (! UrlLauncher::isAcceptable (url))
        return 0;

    if (! url.startsWith ("https://") || url.length() >= UrlLauncher::maxLength || url.length() <= 8)
        __builtin_trap();
    for (auto p = url.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p <= 0x20 || (*p >= 0x7f && *p <= 0x9f) || juce::String ("\"'\\$`;|<>(){}").containsChar (*p))
            __builtin_trap();
    // A host follows the scheme directly or after user information.
    if (juce::String ("/?#").containsChar (url[8]))
        __builtin_trap();
    return 0;
}
