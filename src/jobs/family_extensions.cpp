/*
 * Answers questions about device families from fixed tables. Routines that are given a product
 * type first turn it into a family id, and that id then selects the model code, the file tokens or
 * the list. The routines with an `out` parameter append, so whatever the vector already holds
 * stays in front.
 */
#include "jobs/family_extensions.h"

#include <array>

#include "base/log.h"
#include "state/file_types.h"

bool isPresetExtension (const juce::String& extension)
{
    return presetFileExtensions.contains (extension);
}

std::string familyCode (FamilyID familyId)
{
    // The first match wins. The fallback below is ordinary text that would end up in a file name,
    // so a caller building names has to rule out a missing family first.
    for (const auto& [id, code] : modelCodeTable())
        if (id == familyId)
            return code;
    return "Not found";
}

std::string fileTypeToken (FamilyID familyId, int fileType)
{
    // Tokens of project, pattern, kit and sound or preset.
    using Tokens = std::array<const char*, 4>;
    static constexpr Tokens allKinds { "prj", "ptn", "kit", "snd" };
    // An empty token means that the family has no name for that type of file.
    static constexpr Tokens presetsOnly { "", "", "", "pst" };
    static constexpr Tokens noKits { "prj", "ptn", "", "snd" };
    static constexpr Tokens noKitsPresets { "prj", "ptn", "", "pst" };
    static constexpr Tokens withPresets { "prj", "ptn", "kit", "pst" };

    // The type becomes the index into the four tokens below, so this test must come first, and
    // project to sound must keep to the values 0 to 3.
    if (fileType < FileType::project || fileType > FileType::sound)
        return {};
    // Returning a reference is sound because the token rows are static and outlive the lambda.
    const auto& tokens = [familyId]() -> const Tokens& {
        switch (familyId)
        {
            case 2:
            case 8: return presetsOnly;
            case 3:
            case 4:
            case 5:
            case 7: return noKits;
            case 6: return noKitsPresets;
            case 9:
            case 10: return withPresets;
            // Families 0 and 1 end up here, and so does any id not listed above.
            default: return allKinds;
        }
    }();
    return tokens[static_cast<size_t> (fileType)];
}

std::string fileExtensionFor (int productType, int fileType)
{
    const auto familyId = familyIdFromProductType (productType);
    // A missing family leaves the code empty and the token comes from the default row. The reverse
    // also occurs: family 2 has no project token, so a project there yields the code alone.
    const auto code = familyId == noFamily ? std::string() : familyCode (familyId);
    return code + fileTypeToken (familyId, fileType);
}

void productTypesOfFamily (int productType, std::vector<int>& out)
{
    // Family 2, for example, appends 11, 27 and 36. Families 8, 9 and 10 reach the default, which
    // logs and appends nothing.
    switch (familyIdFromProductType (productType))
    {
        case 0: out.insert (out.end(), { 2, 5, 17 }); break;
        case 1: out.insert (out.end(), { 8, 20 }); break;
        case 2: out.insert (out.end(), { 11, 27, 36 }); break;
        case 3: out.push_back (14); break;
        case 4: out.insert (out.end(), { 24, 30 }); break;
        case 5: out.push_back (46); break;
        case 6: out.push_back (47); break;
        case 7: out.push_back (33); break;
        default: ferrin::log::error ("Invalid FamilyID"); break;
    }
}

void getCompatibleFileKinds (FamilyID familyId, std::vector<FileKind>& out)
{
    const auto sound = FileType::sound, project = FileType::project;
    switch (familyId)
    {
        case 0:
        case 1:
        case 3:
        case 4:
        case 5:
        case 7:
            out.insert (out.end(), { { familyId, sound }, { familyId, project } });
            break;
        case 2: out.push_back ({ 2, sound }); break;
        case 6: out.push_back ({ 6, project }); break;
        // Families 8, 9 and 10 list their own kinds first and then those of families 2, 3 and 4.
        // This does not hold the other way round: family 2 does not list the kinds of family 8.
        case 8: out.insert (out.end(), { { 8, sound }, { 2, sound } }); break;
        case 9: out.insert (out.end(), { { 9, sound }, { 9, project }, { 3, sound }, { 3, project } }); break;
        case 10: out.insert (out.end(), { { 10, sound }, { 10, project }, { 4, sound }, { 4, project } }); break;
        default: break;
    }
}
