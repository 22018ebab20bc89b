/*
 * Matches a file name's extension against the file kinds that the reporting device's product
 * family can take.
 */
#include "jobs/accepted_file_kinds.h"

#include <algorithm>
#include <vector>

#include "jobs/family_extensions.h"
#include "jobs/file_kinds.h"
#include "state/product_types.h"

bool deviceFamilyAcceptsFile (uint8_t deviceId, const juce::String& fileName)
{
    const auto familyId = familyIdFromProductType (productTypeFromDeviceId (deviceId));
    std::vector<FileKind> compatible;
    getCompatibleFileKinds (familyId, compatible);

    // "a.b.wav" gives "wav", and "name." gives an empty extension; with no dot the index is -1.
    const auto dot = fileName.lastIndexOfChar ('.');
    const auto extension = (dot < 0 ? fileName : fileName.substring (dot + 1)).toStdString();
    return std::find (compatible.begin(), compatible.end(), fileKindFromExtension (extension)) != compatible.end();
}
