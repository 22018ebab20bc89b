// The colour table against tests/ui/colour_table.txt, which tools/extract_colour_table.py writes
// from the table's own description: the expected colours are never typed here.
#include "ui/colour_scheme_roles.h"
#include "ui/look_and_feel_norvane.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
// Reads the expected colours from a text file, works out each one with juce::Colour and compares
// it with what LookAndFeelNorvane reports. The file is parsed once into two maps, the scheme by
// role name and the rows by colour id, and the tests share that result. Rows can refer to roles,
// so they are evaluated only after the whole file has been read. Comparisons go both ways, so
// neither a missing id nor an additional one gets through.
struct ExpectedTable
{
    std::map<juce::String, juce::Colour> scheme; // role name to colour
    std::map<int, juce::StringArray> rows;       // id to "NAME KIND ARGS..."
};

ExpectedTable readExpectedTable()
{
    ExpectedTable table;
    juce::StringArray lines;
    juce::File (FERRIN_TEST_DATA_DIR).getChildFile ("colour_table.txt").readLines (lines);

    for (const auto& line : lines)
    {
        if (line.startsWith ("#") || line.trim().isEmpty())
            continue;

        auto words = juce::StringArray::fromTokens (line, " ", {});

        // Colours and ids are read as 64-bit hex and then narrowed, because an opaque colour such
        // as 0xff000000 does not fit a signed 32-bit integer.
        if (words[0] == "scheme")
            table.scheme[words[1]] = juce::Colour ((juce::uint32) words[2].getHexValue64());
        else
            table.rows[(int) words[0].getHexValue64()] = juce::StringArray (words.strings.begin() + 1, words.size() - 1);
    }

    return table;
}

const ExpectedTable& expectedTable()
{
    // The function-local static is read on first use and lives until the program ends, so
    // references into it stay valid.
    static const auto table = readExpectedTable();
    return table;
}

// Evaluates "KIND ARGS..." (see the script) with juce::Colour, from the scheme of the file.
juce::Colour evaluate (const juce::StringArray& row)
{
    const auto& scheme = expectedTable().scheme;
    const auto& kind = row[1];

    if (kind == "fixed")
        return juce::Colour ((juce::uint32) row[2].getHexValue64());

    // Has to come after the fixed kind, whose argument is a colour and not a role. For an unknown
    // role at() throws.
    const auto role = scheme.at (row[2]);

    if (kind == "role")
        return role;
    if (kind == "alpha")
        return role.withAlpha ((juce::uint8) row[3].getHexValue32());
    if (kind == "contrasting")
        return role.contrasting (row[3].getFloatValue());
    if (kind == "interpolated")
        return role.interpolatedWith (juce::Colour ((juce::uint32) row[3].getHexValue64()), row[4].getFloatValue());

    // ADD_FAILURE marks the test as failed without returning, so it can be used in a function that
    // returns a value.
    ADD_FAILURE() << "unknown kind " << kind;
    return {};
}

juce::String hex (juce::uint32 value)
{
    // The wide type keeps the value positive, and padding restores leading zeros: 0x001e1e1e would
    // otherwise print as 1e1e1e.
    return "0x" + juce::String::toHexString ((juce::int64) value).paddedLeft ('0', 8);
}

// A file that could not be read gives empty maps, and loops over them would pass without checking
// anything. These counts make that case fail.
TEST (ColourTable, DataFileHoldsTheWholeTable)
{
    EXPECT_EQ (expectedTable().scheme.size(), 9u);
    EXPECT_EQ (expectedTable().rows.size(), 234u);
}

TEST (ColourTable, SchemeIsTheOneDescribed)
{
    const auto scheme = LookAndFeelNorvane::makeDefaultColourScheme();
    LookAndFeelNorvane lookAndFeel;

    for (const auto& [role, name] : colourSchemeRoles)
    {
        // Comparing hex strings makes a failure show both colours in readable form.
        EXPECT_EQ (hex (scheme.getUIColour (role).getARGB()), hex (expectedTable().scheme.at (name).getARGB())) << name;
        EXPECT_EQ (lookAndFeel.colourScheme.getUIColour (role), scheme.getUIColour (role)) << name;
    }

    // JUCE's own scheme stays its dark one; only the table above is the program's.
    EXPECT_TRUE (lookAndFeel.getCurrentColourScheme() == juce::LookAndFeel_V4::getDarkColourScheme());
}

TEST (ColourTable, EveryIdHasItsColourOnAFreshLookAndFeel)
{
    LookAndFeelNorvane lookAndFeel;

    for (const auto& [id, row] : expectedTable().rows)
    {
        // Checked first because findColour has only a fallback colour to give for an id that was
        // not set.
        ASSERT_TRUE (lookAndFeel.isColourSpecified (id)) << hex ((juce::uint32) id);
        EXPECT_EQ (hex (lookAndFeel.findColour (id).getARGB()), hex (evaluate (row).getARGB()))
            << hex ((juce::uint32) id) << " " << row.joinIntoString (" ");
    }
}

TEST (ColourTable, SetsNoIdBeyondTheTable)
{
    std::set<int> ids;

    for (const auto& [id, colour] : LookAndFeelNorvane::makeColourTable (LookAndFeelNorvane::makeDefaultColourScheme()))
    {
        EXPECT_TRUE (ids.insert (id).second) << "twice: " << hex ((juce::uint32) id);
        EXPECT_EQ (expectedTable().rows.count (id), 1u) << "not in the table: " << hex ((juce::uint32) id);
    }

    // With each id unique and present in the file, equal counts mean that both hold the same ids.
    EXPECT_EQ (ids.size(), expectedTable().rows.size());
}

TEST (ColourTable, EdgeCases)
{
    LookAndFeelNorvane lookAndFeel;
    const std::pair<int, juce::uint32> cases[] {
        { juce::TabbedComponent::outlineColourId, 0xff000000 },
        { juce::TabbedButtonBar::tabOutlineColourId, 0x57646464 }, // the later of two entries
        { juce::Slider::textBoxBackgroundColourId, 0x001e1e1e },   // transparent, colour bytes kept
        { juce::Toolbar::backgroundColourId, 0x661e1e1e },
        { juce::ToggleButton::tickDisabledColourId, 0x80f0f0f0 },
        { 0x820c3, 0xfff0f0f0 },
    };

    for (const auto& [id, argb] : cases)
        EXPECT_EQ (hex (lookAndFeel.findColour (id).getARGB()), hex (argb)) << hex ((juce::uint32) id);
}

TEST (ColourTable, IdsOutsideTheTableKeepTheDarkScheme)
{
    LookAndFeelNorvane lookAndFeel;
    juce::LookAndFeel_V4 plain;
    const int untouched[] {
        juce::ComboBox::focusedOutlineColourId,
        juce::FileBrowserComponent::currentPathBoxBackgroundColourId,
        juce::FileBrowserComponent::filenameBoxTextColourId,
        juce::SidePanel::backgroundColour,
        juce::Label::backgroundWhenEditingColourId,
    };

    for (auto id : untouched)
    {
        // Guards the list itself: an id that the table has come to include no longer belongs in
        // this test.
        ASSERT_EQ (expectedTable().rows.count (id), 0u);
        EXPECT_EQ (hex (lookAndFeel.findColour (id).getARGB()), hex (plain.findColour (id).getARGB())) << hex ((juce::uint32) id);
    }
}
} // namespace
