/*
 * Exercises how settings files are read, merged, written and watched, using files made by JUCE as
 * well as oversized, malformed and deeply nested bytes. Bytes go from readCapped, which applies
 * the size cap, to mergeInto, which parses them into a PropertySet; write goes the other way, from
 * a StringPairArray to disk. WatchedFile compares the file with the state it last saw, and its
 * read() settles that state. The last two tests use the fixture's folder because they depend on
 * links and neighbouring file names, and the final one starts a GlobalPreferences because the
 * clean-up happens there.
 */
#include <cstring>
#include <thread>
#include <vector>

#include "base/bounded_xml.h"
#include "base/utf8_text.h"
#include "tests/services/global_preferences_fixture.h"

namespace
{
bool merges (const juce::String& text, juce::PropertySet& into)
{
    // The pointer belongs to the juce::String and is valid as long as text is. strlen ends the
    // input at the first null byte.
    const auto utf8 = text.toRawUTF8();
    return GlobalPreferencesFile::mergeInto (utf8, std::strlen (utf8), into);
}

bool merges (const juce::MemoryBlock& bytes, juce::PropertySet& into)
{
    return GlobalPreferencesFile::mergeInto (bytes.getData(), bytes.getSize(), into);
}

// Built as bytes: a juce::String grows by a few bytes per append, which is slow at this size.
juce::MemoryBlock repeated (const char* head, const char* part, int times, const char* tail = "")
{
    juce::MemoryOutputStream out;
    // A C string goes into the stream without its terminating null, so the parts join without
    // gaps.
    out << head;
    for (int i = 0; i < times; ++i)
        out << part;
    out << tail;
    return out.getMemoryBlock();
}
} // namespace

TEST (GlobalPreferencesFileFormat, ReadsWhatJucesPropertiesFileWrites)
{
    juce::TemporaryFile temp (".settings");
    {
        juce::PropertiesFile::Options o;
        // A negative delay turns off JUCE's timed saving, so the explicit save() below decides
        // when the file is written.
        o.millisecondsBeforeSaving = -1;
        juce::PropertiesFile file (temp.getFile(), o);
        file.setValue ("LogLevel", "warn");
        file.setValue ("TooltipsEnabled", true);
        // JUCE stores a value that parses as XML as a child element of VALUE, and other values in
        // the val attribute. Layout and Odd therefore take different paths through the reader: one
        // is turned from elements back into text, the other is unescaped.
        file.setValue ("Layout", "<LAYOUT w=\"10\"><COLUMN id=\"1\"/></LAYOUT>");
        file.setValue ("Odd", "a & b < c");
        ASSERT_TRUE (file.save());
    }
    const auto data = GlobalPreferencesFile::readCapped (temp.getFile());
    ASSERT_TRUE (data.has_value());
    juce::PropertySet set (false);
    ASSERT_TRUE (GlobalPreferencesFile::mergeInto (data->getData(), data->getSize(), set));
    EXPECT_EQ (set.getValue ("LogLevel"), "warn");
    EXPECT_EQ (set.getValue ("TooltipsEnabled"), "1");
    EXPECT_EQ (set.getValue ("Layout"), "<LAYOUT w=\"10\"><COLUMN id=\"1\"/></LAYOUT>");
    EXPECT_EQ (set.getValue ("Odd"), "a & b < c");
}

TEST (GlobalPreferencesFileFormat, JucesPropertiesFileReadsWhatIsWritten)
{
    juce::TemporaryFile temp (".settings");
    juce::StringPairArray pairs (false);
    pairs.set ("LogLevel", "warn");
    pairs.set ("Layout", "<LAYOUT w=\"10\"/>");
    pairs.set ("Mixed", "<A>text<B><C/></B></A>");
    ASSERT_TRUE (GlobalPreferencesFile::write (pairs, temp.getFile()));
    // Looks at the raw text because a reader accepts more than one layout: a plain value belongs
    // in the val attribute.
    EXPECT_TRUE (temp.getFile().loadFileAsString().contains ("<VALUE name=\"LogLevel\" val=\"warn\"/>"));

    juce::PropertiesFile::Options o;
    o.millisecondsBeforeSaving = -1;
    juce::PropertiesFile file (temp.getFile(), o);
    EXPECT_EQ (file.getValue ("LogLevel"), "warn");
    EXPECT_EQ (file.getValue ("Layout"), "<LAYOUT w=\"10\"/>");
    EXPECT_EQ (file.getValue ("Mixed"), "<A>text<B><C/></B></A>"); // kept as text: JUCE cannot read it as XML
}

TEST (GlobalPreferencesFileFormat, RefusesWhatTheParserCannotTakeSafely)
{
    // The first sample never closes its 30000 elements. The second is well-formed and just two
    // levels deep, so its refusal has to come from the amount of markup, not from nesting or
    // syntax.
    const auto deep = repeated ("<PROPERTIES>", "<a>", 30000);
    const auto wide = repeated ("<PROPERTIES>", "<VALUE name=\"k\" val=\"1\"/>", 5000, "</PROPERTIES>");
    for (const auto* bytes : { &deep, &wide })
    {
        juce::PropertySet set (false);
        EXPECT_FALSE (merges (*bytes, set));
    }

    // The A, B, C text is the Mixed value of the test above. There it survives as escaped text;
    // here it stands as real elements with text between them, which is refused.
    for (const auto& text : { juce::String ("<!DOCTYPE PROPERTIES [<!ENTITY a \"&a;&a;\">]><PROPERTIES><VALUE name=\"x\" val=\"&a;\"/></PROPERTIES>"),
                              juce::String ("<PROPERTIES><!ELEMENT x><VALUE name=\"x\" val=\"1\"/></PROPERTIES>"),
                              juce::String ("<OTHER><VALUE name=\"x\" val=\"1\"/></OTHER>"), juce::String(), juce::String ("<"),
                              juce::String ("<PROPERTIES><VALUE name=\"x\"><?pi?>text</VALUE></PROPERTIES>"),
                              juce::String ("<PROPERTIES><VALUE name=\"x\"><A>text<B><C/></B></A></VALUE></PROPERTIES>"),
                              juce::String ("<PROPERTIES><VALUE name=\"x\">&#x"), juce::String ("<PROPERTIES><VALUE name=\"x\" val=\"&#xZ;\"/></PROPERTIES>"),
                              juce::String ("<PROPERTIES><VALUE name=\"x\">&<a>&#x41;</VALUE></PROPERTIES>") })
    {
        juce::PropertySet set (false);
        EXPECT_FALSE (merges (text, set)) << text;
        // A refusal is all or nothing: the ELEMENT case holds a valid VALUE beside the forbidden
        // declaration, and even that key must not reach the set.
        EXPECT_EQ (set.getAllProperties().size(), 0);
    }

    // Comments and character data are fine.
    juce::PropertySet set (false);
    EXPECT_TRUE (merges ("<?xml version=\"1.0\"?><!-- note --><PROPERTIES><VALUE name=\"x\"><A><![CDATA[<b>]]></A></VALUE></PROPERTIES>", set));
    EXPECT_TRUE (set.containsKey ("x"));
    // And so are well-formed character references.
    EXPECT_TRUE (merges ("<PROPERTIES><VALUE name=\"y\" val=\"&#65;&#x42;&#X43;&amp;&LT;\"/></PROPERTIES>", set));
    // Decimal 65 is A, hexadecimal 42 and 43 are B and C. The upper-case X and LT are not standard
    // XML, but JUCE's parser takes them, so they must not be refused.
    EXPECT_EQ (set.getValue ("y"), "ABC&<");
}

TEST (GlobalPreferencesFileFormat, AByteOrderMarkAloneIsReadWithinTheFileAndMalformedTextIsMadeValid)
{
    // Each block exactly as large as the file, so that a read past it shows under AddressSanitizer.
    for (const std::vector<uint8_t>& bytes : { std::vector<uint8_t> { 0xef, 0xbb, 0xbf }, std::vector<uint8_t> { 0xfe, 0xff },
                                               std::vector<uint8_t> { 0xff, 0xfe }, std::vector<uint8_t> { 0xef, 0xbb, 0xbf, '<' } })
    {
        // A mark with nothing or a lone < behind it leaves no document to parse. The two-byte
        // marks announce UTF-16 but no character follows.
        juce::PropertySet set (false);
        EXPECT_FALSE (GlobalPreferencesFile::mergeInto (bytes.data(), bytes.size(), set));
    }

    // 0xc0 0x80 is an overlong form of the null character and not valid UTF-8. Each of the two
    // bytes becomes one U+FFFD, hence the two replacement characters expected below. The mark in
    // front must be skipped for the root element to be found.
    const std::string malformed = "\xef\xbb\xbf<PROPERTIES><VALUE name=\"AudioCaptureFolder\" val=\"/take\xc0\x80one\"/></PROPERTIES>";
    const std::vector<uint8_t> bytes (malformed.begin(), malformed.end());
    juce::PropertySet set (false);
    ASSERT_TRUE (GlobalPreferencesFile::mergeInto (bytes.data(), bytes.size(), set));
    const auto folder = set.getValue ("AudioCaptureFolder");
    EXPECT_TRUE (holdsValidText (folder));
    EXPECT_EQ (folder, "/take" + juce::String::repeatedString (juce::String::charToString (0xfffd), 2) + "one");
}

TEST (GlobalPreferencesFileFormat, OversizedOrOddFilesAreNotRead)
{
    juce::TemporaryFile temp (".settings");
    // One byte past the cap tests the limit at its edge.
    juce::MemoryBlock big (GlobalPreferencesFile::maxFileBytes + 1, true);
    ASSERT_TRUE (temp.getFile().replaceWithData (big.getData(), big.getSize()));
    EXPECT_FALSE (GlobalPreferencesFile::readCapped (temp.getFile()).has_value());
    EXPECT_FALSE (GlobalPreferencesFile::readCapped (temp.getFile().getParentDirectory()).has_value());
    EXPECT_FALSE (GlobalPreferencesFile::readCapped (temp.getFile().getSiblingFile ("absent")).has_value());
}

TEST (GlobalPreferencesFileFormat, EveryRewriteIsAChangeEvenWithTheSameContentAndSize)
{
    juce::TemporaryFile temp (".settings");
    juce::StringPairArray pairs (false);
    pairs.set ("k", "1");
    // Construction takes the present state, here a missing file, as the one last seen.
    GlobalPreferencesFile::WatchedFile watched (temp.getFile());
    EXPECT_FALSE (watched.hasChanged()); // absent, as last seen

    for (int i = 0; i < 20; ++i)
    {
        // Content and length are equal in each round, and several rounds can share one file time,
        // so comparing size and time could miss a rewrite.
        ASSERT_TRUE (GlobalPreferencesFile::write (pairs, temp.getFile()));
        EXPECT_TRUE (watched.hasChanged()) << i;
        ASSERT_TRUE (watched.read().has_value());
        EXPECT_FALSE (watched.hasChanged());
    }
    temp.getFile().deleteFile();
    // Deletion is a change too. Reading the missing file gives nothing but still settles the
    // state, or a watcher would report the same deletion in each cycle.
    EXPECT_TRUE (watched.hasChanged());
    EXPECT_FALSE (watched.read().has_value());
    EXPECT_FALSE (watched.hasChanged());
}

TEST (GlobalPreferencesFileFormat, TheMostMarkupAllowedParsesSafelyOnAThreadsStack)
{
    // As deep as the cap lets a file nest, parsed on a thread like the watcher.
    const auto deepest = repeated ("<PROPERTIES>", "<a>", BoundedXml::maxMarkupCount - 1);
    // Starts as true, so the false expected below has to come from the thread.
    bool merged = true;
    std::thread parser ([&] {
        juce::PropertySet set (false);
        merged = merges (deepest, set);
    });
    parser.join();
    EXPECT_FALSE (merged); // never closed

    juce::MemoryOutputStream closed;
    closed << "<PROPERTIES><VALUE name=\"x\">";
    // PROPERTIES and VALUE add two opening and two closing tags, making 2 * levels + 4 in all. For
    // an even cap N that is 2 * (N / 2 - 3) + 4 = N - 2, just within it even with closing tags
    // counted.
    const int levels = BoundedXml::maxMarkupCount / 2 - 3;
    for (int i = 0; i < levels; ++i)
        closed << "<a>";
    for (int i = 0; i < levels; ++i)
        closed << "</a>";
    closed << "</VALUE></PROPERTIES>";
    juce::PropertySet set (false);
    EXPECT_TRUE (merges (closed.getMemoryBlock(), set));
    EXPECT_TRUE (set.getValue ("x").startsWith ("<a><a>"));
}

// Dotfile managers keep the file elsewhere and link it into place: a save keeps the link.
TEST_F (GlobalPreferencesTest, ASaveThroughASymbolicLinkWritesWhereItPointsAndKeepsTheLink)
{
    const auto kept = folder.getChildFile ("dotfiles/Global.settings");
    ASSERT_TRUE (kept.getParentDirectory().createDirectory());
    writeSettingsTo (kept, { { "LogLevel", "warn" } });
    // JUCE calls this on the target and passes the link to create.
    ASSERT_TRUE (kept.createSymbolicLink (settingsFile(), true));

    juce::StringPairArray pairs (false);
    pairs.set ("LogLevel", "err");
    ASSERT_TRUE (GlobalPreferencesFile::write (pairs, settingsFile()));
    // A save that replaced the link by a plain file would still pass the read through
    // settingsFile(), so the link and the target's own text are checked too.
    EXPECT_TRUE (settingsFile().isSymbolicLink());
    EXPECT_EQ (stored ("LogLevel"), "err");
    EXPECT_TRUE (kept.loadFileAsString().contains ("\"err\""));
}

// A kill during a save leaves the framework's temporary file; the next start removes it, and
// nothing else. Saved through a link, the file's temporary files lie beside the file it points to,
// named after that one.
TEST_F (GlobalPreferencesTest, TemporaryFilesLeftByAKilledSaveAreRemovedAtTheStart)
{
    // The target's name differs from the link's in its first letter, so the cases show which name
    // the clean-up uses in which folder.
    const auto kept = folder.getChildFile ("dotfiles/global.settings");
    ASSERT_TRUE (kept.getParentDirectory().createDirectory());
    writeSettingsTo (kept, {});
    ASSERT_TRUE (kept.createSymbolicLink (settingsFile(), true));

    const auto old = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (5);
    // old says whether the file is backdated, removed what is expected of it after the start.
    struct Case
    {
        const char* name;
        bool old;
        bool removed;
    };
    // The framework appends _temp and a random 32-bit number in hexadecimal without padding, so
    // one to eight digits fit: f does, the nine of 123456789 do not.
    const Case cases[] {
        { "Global_temp1a2b3c4d.settings", true, true },
        { "Global_tempf.settings", true, true },
        { "Global_temp1a2b3c4d.settings.bak", true, false }, // not the pattern
        { "Global_tempnothex.settings", true, false },
        { "Global_temp123456789.settings", true, false }, // longer than the framework makes
        { "Other_temp1a2b.settings", true, false },
        { "Global_tempabcdef.settings", false, false }, // may belong to a save running now
        { "dotfiles/global_temp1a2b3c4d.settings", true, true },
        { "dotfiles/global_temp9f.settings", false, false },
        { "dotfiles/Global_temp1a2b.settings", true, false }, // not the name of that folder's file
    };
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithText ("x"));
        // Writing sets the file time to now, so backdating has to follow it.
        if (c.old)
            ASSERT_TRUE (file.setLastModificationTime (old));
    }

    {
        // Construction is the start that cleans up. The object is gone before the files are
        // checked.
        GlobalPreferences preferences (options());
    }
    for (const auto& c : cases)
        EXPECT_EQ (folder.getChildFile (c.name).exists(), ! c.removed) << c.name;
    EXPECT_TRUE (settingsFile().isSymbolicLink());
}
