/*
 * Pins down the mapping between product types, family ids, file types and file extensions, mostly
 * through tables of input and expected result. A product type leads to a family, whose code joined
 * to a file type token forms the extension, and the reverse lookup splits an extension into family
 * and file type again. Family 11 stands for no match throughout. The remaining tests cover the
 * container built from a file type and product type, and the kinds a family accepts.
 */
#include <gtest/gtest.h>

#include "jobs/family_extensions.h"
#include "jobs/file_kinds.h"
#include "testing/log_capture.h"

TEST (FileKinds, ExtensionsReadBackIntoFamilyAndFileType)
{
    // The longest family code has to win: "mr2prj" belongs to 9, although "mr" of family 3 also
    // starts it. The type for "snd" depends on the family, 3 for "posnd" but 5 for "ptsnd". The
    // match is case-sensitive and covers the whole text, so a bare code, a bare token or a
    // trailing letter gives { 11, 5 }.
    const struct
    {
        const char* extension;
        FileKind kind;
    } cases[] {
        { "brprj", { 0, 0 } },
        { "coptn", { 1, 1 } },
        { "hekit", { 7, 2 } },
        { "popst", { 5, 3 } },
        { "posnd", { 5, 3 } },
        { "mr2prj", { 9, 0 } },
        { "mrprj", { 3, 0 } },
        { "oy2snd", { 10, 3 } },
        { "fnfxpst", { 8, 3 } },
        { "fnfxsnd", { 8, 5 } },
        { "fnsnd", { 2, 5 } },
        { "ptsnd", { 6, 5 } },
        { "ptpst", { 6, 3 } },
        { "mr2snd", { 9, 3 } },
        { "wav", { 11, 5 } },
        { "", { 11, 5 } },
        { "prj", { 11, 5 } },
        { "brprjx", { 11, 5 } },
        { "BRPRJ", { 11, 5 } },
        { "pt-pst", { 11, 5 } },
        { "br", { 11, 5 } },
        { "oy2", { 11, 5 } },
        { "brxyz", { 11, 5 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (fileKindFromExtension (c.extension), c.kind) << c.extension;
}

TEST (FileKinds, ProductTypesMapToTheirFamilies)
{
    // Several product types can share a family, as 2, 5 and 17 do. Unmapped values, negative ones
    // included, end in 11 rather than in an error.
    const std::pair<int, FamilyID> cases[] {
        { 2, 0 },
        { 5, 0 },
        { 17, 0 },
        { 8, 1 },
        { 20, 1 },
        { 11, 2 },
        { 27, 2 },
        { 14, 3 },
        { 24, 4 },
        { 30, 4 },
        { 46, 5 },
        { 47, 6 },
        { 33, 7 },
        { 36, 8 },
        { 39, 9 },
        { 42, 10 },
        { 44, 11 },
        { 45, 11 },
        { 0, 11 },
        { 48, 11 },
        { -1, 11 },
    };
    for (const auto& [productType, family] : cases)
        EXPECT_EQ (familyIdFromProductType (productType), family) << productType;
}

TEST (FileKinds, ModelCodeTableAndPrefixes)
{
    const auto table = modelCodeTable();
    // Stops the test here on a wrong size, because the lines below index into the table. Each
    // entry's position equals its family id, and 11 has no entry.
    ASSERT_EQ (table.size(), 11u);
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ (table[i].first, static_cast<int> (i));
    EXPECT_EQ (table[8].second, "fnfx");

    // Returns the codes that begin the given text, not the codes that the text begins, so "m"
    // finds none. Both "mr" and "mr2" match here, in family order, which leaves the choice of the
    // longer one to the caller.
    const auto matching = modelCodesMatchingPrefix ("mr2prj");
    ASSERT_EQ (matching.size(), 2u);
    EXPECT_EQ (matching[0], (std::pair<FamilyID, std::string> { 3, "mr" }));
    EXPECT_EQ (matching[1], (std::pair<FamilyID, std::string> { 9, "mr2" }));
    EXPECT_TRUE (modelCodesMatchingPrefix ("m").empty());
}

TEST (FileKinds, MakeContainerDescribesTheSlot)
{
    const auto kit = makeContainer (2, 14, "x");
    EXPECT_EQ (kit.FormatVersion, "1.0");
    EXPECT_EQ (kit.FileType, "Kit");
    EXPECT_EQ (kit.ProductType, std::vector<int> { 14 });
    EXPECT_EQ (kit.Payload, "x");
    // The optional parts stay unset until someone fills them in.
    EXPECT_FALSE (kit.FirmwareVersion || kit.Sample || kit.MetaInfo || kit.Sounds || kit.Samples);

    EXPECT_EQ (makeContainer (7, 14, "x").FileType, "Unknown");
    EXPECT_EQ (makeContainer (-1, 14, "x").FileType, "Unknown");
    // The container lists the product type's whole family: 5 becomes 2, 5 and 17, while 14 above
    // stands alone.
    EXPECT_EQ (makeContainer (3, 5, "Bass").ProductType, (std::vector<int> { 2, 5, 17 }));
    // The payload must carry the text as UTF-8 bytes, so non-ASCII names survive unchanged.
    EXPECT_EQ (makeContainer (0, 14, juce::String::fromUTF8 ("S\xc3\xbc\xc3\x9f")).Payload, "S\xc3\xbc\xc3\x9f");
}

TEST (FamilyExtensions, ExtensionsTokensAndCodes)
{
    // A family without a token for the file type yields its code alone: product type 24 is family
    // 4, which has none for type 2, so the result is "oy". Type 3 becomes "pst" or "snd" depending
    // on the family.
    const struct
    {
        int productType, fileType;
        const char* extension;
    } cases[] {
        { 14, 0, "mrprj" },
        { 39, 3, "mr2pst" },
        { 11, 0, "fn" },
        { 2, 2, "brkit" },
        { 24, 2, "oy" },
        { 47, 3, "ptpst" },
        { 36, 3, "fnfxpst" },
        { 42, 1, "oy2ptn" },
        { 8, 3, "cosnd" },
        // Without a family only the token remains: MySong.prj, never "Not foundprj".
        { 0, 0, "prj" },
        { 44, 3, "snd" },
        { 14, 5, "mr" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (fileExtensionFor (c.productType, c.fileType), c.extension) << c.productType << " " << c.fileType;

    EXPECT_EQ (familyCode (9), "mr2");
    EXPECT_EQ (familyCode (11), "Not found");
    EXPECT_EQ (familyCode (-3), "Not found");
    // An empty token means the family has no such file type. Family 11 still has tokens, which is
    // how "prj" and "snd" arise above.
    EXPECT_EQ (fileTypeToken (6, 2), "");
    EXPECT_EQ (fileTypeToken (11, 2), "kit");
    EXPECT_EQ (fileTypeToken (0, 4), "");
}

TEST (FamilyExtensions, ProductTypesOfAFamily)
{
    ferrin::testing::ScopedLogCapture log;
    // The 99 already in the vector shows that results are appended, so callers must clear it
    // themselves.
    std::vector<int> out { 99 };
    productTypesOfFamily (5, out);
    EXPECT_EQ (out, (std::vector<int> { 99, 2, 5, 17 }));
    EXPECT_EQ (log.sink().lines().size(), 0u);

    out.clear();
    productTypesOfFamily (27, out);
    // Wider than the family mapping: 36 is listed here although familyIdFromProductType puts it in
    // family 8.
    EXPECT_EQ (out, (std::vector<int> { 11, 27, 36 }));

    out.clear();
    productTypesOfFamily (39, out);
    EXPECT_TRUE (out.empty());
    EXPECT_TRUE (log.contains (spdlog::level::err, "Invalid FamilyID"));
    // Exactly one line in total, so the lookup for 27 logged nothing either.
    EXPECT_EQ (log.sink().lines().size(), 1u);
}

TEST (FamilyExtensions, CompatibleFileKinds)
{
    // The order is part of the result: a family's own kinds come first, then those of the other
    // family it accepts, as 9 does with 3.
    const std::pair<FamilyID, std::vector<FileKind>> cases[] {
        { 0, { { 0, 3 }, { 0, 0 } } },
        { 7, { { 7, 3 }, { 7, 0 } } },
        { 2, { { 2, 3 } } },
        { 6, { { 6, 0 } } },
        { 8, { { 8, 3 }, { 2, 3 } } },
        { 9, { { 9, 3 }, { 9, 0 }, { 3, 3 }, { 3, 0 } } },
        { 10, { { 10, 3 }, { 10, 0 }, { 4, 3 }, { 4, 0 } } },
        { 11, {} },
    };
    for (const auto& [family, kinds] : cases)
    {
        std::vector<FileKind> out;
        getCompatibleFileKinds (family, out);
        EXPECT_EQ (out, kinds) << family;
    }
}

TEST (FamilyExtensions, PresetExtensionsAreExactWithTheirDot)
{
    // Unlike fileKindFromExtension, this expects the leading dot and accepts the hyphenated
    // spelling.
    EXPECT_TRUE (isPresetExtension (".ptpst"));
    EXPECT_TRUE (isPresetExtension (".pt-pst"));
    EXPECT_FALSE (isPresetExtension ("ptpst"));
    EXPECT_FALSE (isPresetExtension (".PTPST"));
    EXPECT_FALSE (isPresetExtension (".pt-snd"));
    EXPECT_FALSE (isPresetExtension (""));
}
