#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <juce_core/juce_core.h>

#include "jobs/backup_container.h"

// A device family, the first part of a device file's extension: 0 Brindle, 1 Cobalt, 2 Fennel,
// 3 Marlin, 4 Osprey, 5 Pebble:One, 6 Pebble:Two, 7 Heron, 8 Fennel +FX, 9 Marlin II,
// 10 Osprey II; 11 is no family.
using FamilyID = int;
inline constexpr FamilyID noFamily = 11;

// Kinds of content in a data slot, the last three letters of a device file's extension.
namespace FileType
{
inline constexpr int project = 0;
inline constexpr int pattern = 1;
inline constexpr int kit = 2;
inline constexpr int sound = 3; // a sound or a preset
inline constexpr int unknown = 5;
} // namespace FileType

struct FileKind
{
    FamilyID familyId = noFamily;
    int fileType = FileType::unknown;

    bool operator== (const FileKind&) const = default;
};

FamilyID familyIdFromProductType (int productType);

// The 11 (family, model code) rows, families 0 to 10 in order.
std::vector<std::pair<FamilyID, std::string>> modelCodeTable();

// The rows whose code begins `extension`, in table order.
std::vector<std::pair<FamilyID, std::string>> modelCodesMatchingPrefix (std::string_view extension);

// Family and file type of an extension without its dot (mr2prj, fnfxpst), compared byte for
// byte; (11, 5) when it is not the extension of a device file.
FileKind fileKindFromExtension (std::string_view extension);

// The manifest of a slot's content: format 1.0, the file type's text, the family's product types.
norvane::cloud::model::Container makeContainer (int fileType, int productType, const juce::String& payloadName);
