// Arbitrary bytes as the shared Global.settings: the loading path, and the saving path's test of
// every loaded value for XML.
#include <cstddef>
#include <cstdint>

#include "base/bounded_xml.h"
#include "services/global_preferences_file.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::PropertySet properties (false);
    // A refused document sets nothing.
    if (! GlobalPreferencesFile::mergeInto (data, size, properties) && properties.getAllProperties().size() != 0)
        __builtin_trap();

    const auto& values = properties.getAllProperties().getAllValues();
    for (const auto& value : values)
        BoundedXml::parse (value);
    return 0;
}
