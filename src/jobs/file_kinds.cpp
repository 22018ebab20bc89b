/*
 * Maps product types and file extensions to device families, and builds the manifest for a slot's
 * content. An extension is read as a model code followed by a three-letter token: the table is
 * first narrowed to the codes that could start it, then the remainder has to be a known token.
 * Input that fits nothing gives noFamily or an unknown file type, not an error.
 */
#include "jobs/file_kinds.h"

#include <array>

#include "jobs/family_extensions.h"

FamilyID familyIdFromProductType (int productType)
{
    switch (productType)
    {
        case 2:
        case 5:
        case 17: return 0;
        case 8:
        case 20: return 1;
        case 11:
        case 27: return 2;
        case 14: return 3;
        case 24:
        case 30: return 4;
        case 46: return 5;
        case 47: return 6;
        case 33: return 7;
        case 36: return 8;
        case 39: return 9;
        case 42: return 10;
        default: return noFamily;
    }
}

std::vector<std::pair<FamilyID, std::string>> modelCodeTable()
{
    return { { 0, "br" }, { 1, "co" }, { 2, "fn" }, { 3, "mr" }, { 4, "oy" }, { 5, "po" }, { 6, "pt" }, { 7, "he" }, { 8, "fnfx" }, { 9, "mr2" }, { 10, "oy2" } };
}

std::vector<std::pair<FamilyID, std::string>> modelCodesMatchingPrefix (std::string_view extension)
{
    auto rows = modelCodeTable();
    // Several codes can survive, since some begin others: "mr2prj" keeps both "mr" and "mr2". The
    // caller has to settle which one is meant.
    std::erase_if (rows, [extension] (const auto& row) { return ! extension.starts_with (row.second); });
    return rows;
}

FileKind fileKindFromExtension (std::string_view extension)
{
    struct Candidate
    {
        FamilyID familyId;
        int fileType;
        std::string_view token;
    };
    static constexpr std::array<std::pair<std::string_view, int>, 5> tokens { { { "snd", FileType::sound }, { "pst", FileType::sound }, { "prj", FileType::project }, { "kit", FileType::kit }, { "ptn", FileType::pattern } } };

    std::vector<Candidate> candidates;
    for (const auto& [familyId, code] : modelCodesMatchingPrefix (extension))
    {
        // The length check settles overlapping codes: for "mr2prj", "mr" leaves "2prj" and is
        // dropped, while "mr2" leaves "prj" and gives a project of family 9.
        const auto rest = extension.substr (code.size());
        if (rest.size() != 3)
            continue;
        for (const auto& [token, fileType] : tokens)
            if (rest == token)
                candidates.push_back ({ familyId, fileType, token });
    }
    if (candidates.size() != 1)
        return {};

    const auto& only = candidates.front();
    // These families name their presets "pst"; a "snd" of theirs is no device file.
    if ((only.familyId == 6 || only.familyId == 8 || only.familyId == 2) && only.token == "snd")
        return { only.familyId, FileType::unknown };
    return { only.familyId, only.fileType };
}

norvane::cloud::model::Container makeContainer (int fileType, int productType, const juce::String& payloadName)
{
    static constexpr std::array<const char*, 4> texts { "Project", "Pattern", "Kit", "Sound" };
    norvane::cloud::model::Container container;
    container.FormatVersion = "1.0";
    // The texts stand in the order of FileType 0 to 3; the range check keeps unknown (5) from
    // indexing past them.
    container.FileType = fileType >= 0 && fileType < 4 ? texts[static_cast<size_t> (fileType)] : "Unknown";
    productTypesOfFamily (productType, container.ProductType);
    container.Payload = payloadName.toStdString();
    return container;
}
