/*
 * Judges from a few SysEx header bytes whether data is an operating-system image and which device
 * it is for. The small helpers in the unnamed namespace read the header, and the public functions
 * combine them. isOsSyxHeader and syxMatchesDeviceType log their verdict, while osImageRefusal and
 * osImageEntryIndex log nothing and hand the reason back as text.
 */
#include "jobs/os_image_checks.h"

#include <array>

#include "base/file_name_kinds.h"
#include "base/log.h"
#include "state/product_types.h"

namespace
{
constexpr std::array<uint8_t, 3> manufacturerId { 0x00, 0x21, 0x7a };
constexpr size_t osCheckBytes = 7; // up to the OS-image mark at byte 6

bool hasManufacturerId (const juce::MemoryBlock& data)
{
    // Four bytes are needed because the loop reads indexes 1 to 3; byte 0 is not examined.
    if (data.getSize() < 4)
        return false;
    for (size_t i = 0; i < manufacturerId.size(); ++i)
        if (static_cast<uint8_t> (data[i + 1]) != manufacturerId[i])
            return false;
    return true;
}

bool hasOsMark (const juce::MemoryBlock& data)
{
    return hasManufacturerId (data) && data.getSize() >= osCheckBytes && static_cast<uint8_t> (data[6]) == 0x7f;
}

int deviceTypeOf (const juce::MemoryBlock& data)
{
    // The cast through int8_t makes bytes from 0x80 up negative, so 0xFF reads as -1, the same as
    // a missing byte.
    return data.getSize() < 5 ? -1 : static_cast<int> (static_cast<int8_t> (data[4]));
}
} // namespace

const char* legacyDeviceTypeName (int type)
{
    static constexpr std::array<const char*, 23> names {
        "Velox MIDI protocol",
        "Quince",
        "Garnet",
        "Jasper",
        "VX-1",
        "Tamarind",
        "Brindle/Keys",
        "Cobalt",
        "Fennel",
        "Sorrel",
        "Marlin",
        "Brindle MKII",
        "Cobalt MKII",
        "Osprey",
        "Fennel MKII",
        "Pebble:One",
        "MIDI RPC",
        "Pebble:Two",
        "Unknown",
        "Fennel +FX",
        "Marlin II",
        "Unknown",
        "Heron",
    };
    return type >= 0 && type < static_cast<int> (names.size()) ? names[static_cast<size_t> (type)] : "Unknown";
}

int sysexDeviceTypeForProductType (int productType)
{
    // Some products share a type: 2 and 5 both give 6. The default 255 lies outside the -128 to
    // 127 that deviceTypeOf can return, so osImageRefusal turns down every image for an unlisted
    // product.
    switch (productType)
    {
        case 2:
        case 5: return 6;
        case 8: return 7;
        case 11: return 8;
        case 14: return 10;
        case 17: return 11;
        case 20: return 12;
        case 24:
        case 30: return 13;
        case 27: return 14;
        case 33: return 22;
        case 36: return 19;
        case 39: return 20;
        case 46: return 15;
        case 47: return 17;
        default: return 255;
    }
}

bool isOsSyxHeader (const juce::MemoryBlock& firstBytes)
{
    if (! hasOsMark (firstBytes))
    {
        ferrin::log::info ("Syx was not an Norvane OS");
        return false;
    }
    ferrin::log::info ("Trying to send OS for {}", legacyDeviceTypeName (deviceTypeOf (firstBytes)));
    return true;
}

bool syxMatchesDeviceType (int expectedType, const juce::MemoryBlock& data)
{
    // The OS mark is not tested here, so any message with the id and the expected type matches.
    if (! hasManufacturerId (data))
    {
        ferrin::log::info ("Couldn't identify");
        return false;
    }
    const auto type = deviceTypeOf (data);
    if (type == expectedType)
    {
        ferrin::log::info ("This syx is for {}.", legacyDeviceTypeName (type));
        return true;
    }
    ferrin::log::info ("This syx is for {}, not {}.", legacyDeviceTypeName (type), legacyDeviceTypeName (expectedType));
    return false;
}

juce::String osImageRefusal (const juce::MemoryBlock& image, int productType)
{
    // Passing this test also proves that byte 4 exists, so the type below is a real one. For
    // product 14, which expects 10, an image of type 20 is refused as being for "Marlin II".
    if (! hasOsMark (image))
        return "The file is not an OS image";
    const auto type = deviceTypeOf (image);
    if (type != sysexDeviceTypeForProductType (productType))
        return juce::String ("The OS image is for ") + legacyDeviceTypeName (type) + ", not for " + productTypeName (productType);
    return {};
}

int osImageEntryIndex (const juce::StringArray& entryNames, juce::String& refusal)
{
    int index = -1, images = 0;
    // Counting goes on after the first match so that the refusal can give the total: matches at 1
    // and 4 leave index at 1 but images at 2, and the result is -1.
    for (int i = 0; i < entryNames.size(); ++i)
        if (ferrin::file_kinds::isSysexFile (entryNames[i]) && images++ == 0)
            index = i;
    if (images == 1)
        return index;
    refusal = images == 0 ? juce::String ("The archive holds no .syx OS image")
                          : "The archive holds " + juce::String (images) + " .syx OS images: which one is meant is not known";
    return -1;
}
