#pragma once

#include <string>
#include <vector>

#include <juce_core/juce_core.h>

#include "jobs/file_kinds.h"

// Lookups from a device family to the extensions, product types and kinds of file that belong
// to it.

// True for ".pt-pst" and ".ptpst" exactly, the dot included.
bool isPresetExtension (const juce::String& extension);

// The family's model code, or "Not found".
std::string familyCode (FamilyID familyId);

// The three-letter token of a file type for a family, or the empty text.
std::string fileTypeToken (FamilyID familyId, int fileType);

// Model code and token without a dot (mr2pst); a product type without a family gets the bare
// token (prj), so a file of such a device is never named after a failed lookup.
std::string fileExtensionFor (int productType, int fileType);

// Appends the product types of the family of `productType`; logs "Invalid FamilyID" for the
// families that have no list.
void productTypesOfFamily (int productType, std::vector<int>& out);

// Appends the kinds of file that a device of the family accepts into its data slots.
void getCompatibleFileKinds (FamilyID familyId, std::vector<FileKind>& out);
