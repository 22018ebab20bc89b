// The user's settings file is checked before JUCE opens it, and one JUCE could not take safely is
// moved aside.

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "services/user_settings_file.h"

namespace
{
// The length travels with the bytes because a case may hold NULs, as the six bytes of UTF-16 do.
bool safe (const std::string& bytes)
{
    return UserSettingsFile::isSafeToLoad (bytes.data(), bytes.size());
}

std::string repeated (const std::string& part, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += part;
    return text;
}

// Values go in unescaped, so a case can place markup that a proper writer would never produce.
std::string properties (const std::string& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n" + values + "</PROPERTIES>\n";
}
} // namespace

TEST (UserSettingsFile, WhatJuceWritesIsSafeAndWhatItCannotTakeIsNot)
{
    juce::TemporaryFile temp (".settings");
    {
        juce::PropertiesFile::Options o;
        // A negative delay turns JUCE's timed saving off, so the file is written by the explicit
        // save.
        o.millisecondsBeforeSaving = -1;
        juce::PropertiesFile file (temp.getFile(), o);
        file.setValue ("WindowWidth", 1200);
        // JUCE stores a value that parses as XML as a child element, and other text, such as Odd,
        // as an escaped attribute; the written file therefore shows both forms to the check.
        file.setValue ("COLUMNS", "<COLUMNS><COLUMN cwd=\"/a &amp; b\"/></COLUMNS>");
        file.setValue ("Odd", "a & b < c");
        ASSERT_TRUE (file.save());
    }
    const auto written = temp.getFile().loadFileAsString().toStdString();
    EXPECT_TRUE (safe (written)) << written;
    EXPECT_TRUE (safe ({}));
    EXPECT_TRUE (safe ("\xef\xbb\xbf" + properties ("<VALUE name=\"x\" val=\"1\"/>")));

    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // JUCE parses a text value as XML when it saves, so escaped markup inside an attribute counts
    // like real elements. The entity in the document type case refers to itself twice, so
    // expanding it would never end. The size case is well formed and differs from a good file only
    // by its 2,097,152 spaces. The nested case has just 120,000 bytes of open tags and is about
    // depth.
    const Case unsafe[] {
        { "a processing instruction inside the document", properties ("<?x y?>text") },
        { "one inside an element value", properties ("<VALUE name=\"COLUMNS\"><COLUMNS><?x y?>text</COLUMNS></VALUE>") },
        { "one inside a text value", properties ("<VALUE name=\"PREVIOUSCONNECTIONS\" val=\"&lt;PREVIOUS&gt;&lt;?x y?&gt;t&lt;/PREVIOUS&gt;\"/>") },
        { "an element value JUCE's reader crashes on", properties ("<VALUE name=\"x\"><A>text<B/></A></VALUE>") },
        { "a text value JUCE would save as such", properties ("<VALUE name=\"x\" val=\"&lt;A&gt;text&lt;B/&gt;&lt;/A&gt;\"/>") },
        { "a document type declaration", "<!DOCTYPE PROPERTIES [<!ENTITY a \"&a;&a;\">]>" + properties ("<VALUE name=\"x\" val=\"&a;\"/>") },
        { "malformed UTF-8", properties ("<VALUE name=\"x\" val=\"take\xc0\x80one\"/>") },
        { "UTF-16", std::string ("\xff\xfe<\0P\0", 6) },
        { "JUCE's binary format", "PROP\x01\0\0\0" },
        { "not a properties document", "<OTHER/>" },
        { "too large", properties (std::string (2 << 20, ' ')) },
        { "nested without end", properties ("<VALUE name=\"x\">" + repeated ("<a>", 40000)) },
    };
    for (const auto& c : unsafe)
        EXPECT_FALSE (safe (c.bytes)) << c.what;
}

TEST (UserSettingsFile, AnUnsafeFileIsMovedAsideUnderAFreeNameAndAFineOneStays)
{
    const auto folder = juce::File::createTempFile ("settings");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("Norvane Ferrin.settings");

    EXPECT_EQ (UserSettingsFile::setAsideIfUnsafe (file).outcome, UserSettingsFile::Check::Outcome::fine); // absent
    ASSERT_TRUE (file.replaceWithText (properties ("<VALUE name=\"x\" val=\"1\"/>")));
    EXPECT_EQ (UserSettingsFile::setAsideIfUnsafe (file).outcome, UserSettingsFile::Check::Outcome::fine);
    EXPECT_TRUE (file.existsAsFile());

    const auto bad = properties ("<?x y?>text");
    // The second pass finds the first pass's copy still there and has to take the next name, so a
    // file set aside earlier is not overwritten. The order of the two names therefore matters.
    for (const auto* expectedName : { "Norvane Ferrin.settings.unreadable", "Norvane Ferrin.settings.unreadable-2" })
    {
        ASSERT_TRUE (file.replaceWithData (bad.data(), bad.size()));
        const auto check = UserSettingsFile::setAsideIfUnsafe (file);
        EXPECT_EQ (check.outcome, UserSettingsFile::Check::Outcome::setAside);
        EXPECT_EQ (check.setAsideAs.getFileName(), expectedName);
        EXPECT_EQ (check.setAsideAs.loadFileAsString().toStdString(), bad);
        EXPECT_FALSE (file.exists());
        EXPECT_TRUE (check.describe (file).contains (check.setAsideAs.getFullPathName()));
    }
    folder.deleteRecursively();
}

TEST (UserSettingsFile, OptionsWithoutAFileLoadNothingAndSaveNothing)
{
    const auto folder = juce::File::createTempFile ("settings");
    juce::PropertiesFile::Options o;
    o.applicationName = "Norvane Ferrin";
    o.filenameSuffix = "settings";
    // An absolute folder name replaces the home folder JUCE would start from, which keeps the test
    // away from the user's real settings.
    o.folderName = folder.getFullPathName();
    ASSERT_TRUE (folder.createDirectory());
    // A stored x makes a load visible: the options that withoutFile returns must not lead back to
    // this file.
    ASSERT_TRUE (o.getDefaultFile().replaceWithText (properties ("<VALUE name=\"x\" val=\"1\"/>")));

    const auto without = UserSettingsFile::withoutFile (o);
    {
        juce::PropertiesFile file (without);
        EXPECT_FALSE (file.containsKey ("x"));
        file.setValue ("y", 2);
        EXPECT_FALSE (file.save());
    }
    // Checked after the scope because the destructor of PropertiesFile tries to save once more.
    // JUCE's save also makes missing parent folders, hence the check of the parent.
    EXPECT_FALSE (without.getDefaultFile().exists());
    EXPECT_FALSE (without.getDefaultFile().getParentDirectory().exists());
    folder.deleteRecursively();
}

// Dotfile managers keep the settings elsewhere and link them into place: JUCE's save (a temporary
// file renamed over the file) must write where the link points, and leave the link.
TEST (UserSettingsFile, ASaveThroughALinkWritesTheLinkedFileAndKeepsTheLink)
{
    const auto folder = juce::File::createTempFile ("settings");
    const auto settingsFolder = folder.getChildFile ("config/Norvane Ferrin");
    juce::PropertiesFile::Options o;
    o.applicationName = "Norvane Ferrin";
    o.filenameSuffix = "settings";
    o.folderName = settingsFolder.getFullPathName();
    const auto linkPlace = o.getDefaultFile();

    struct Case
    {
        const char* what;
        const char* kept;     // the file the links end at, in the scratch folder
        const char* linkText; // what the settings file links to ("" for the file itself)
        const char* between;  // a second link on the way, or nullptr
        // When false, the link dangles: nothing is at its end before the save.
        bool exists = true;
        // When false, the save leaves a plain file in the link's place.
        bool staysALink = true;
    };
    const Case cases[] {
        { "an absolute link", "dotfiles/ferrin.settings", nullptr, nullptr },
        { "a relative link", "dotfiles/Norvane Ferrin.settings", "../../dotfiles/Norvane Ferrin.settings", nullptr },
        { "two links", "dotfiles/ferrin.settings", nullptr, "middle/ferrin.settings" },
        { "a name with dots", "dotfiles/ferrin.v2.settings", nullptr, nullptr },
        { "a file not made yet", "dotfiles/new.settings", nullptr, nullptr, false },
        // JUCE's options cannot name it: the save keeps the settings, in a plain file.
        { "a name without an extension", "dotfiles/ferrin", nullptr, nullptr, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The last case's link must be gone, as symlink fails on a name already in use.
        folder.deleteRecursively();
        ASSERT_TRUE (settingsFolder.createDirectory());
        const auto kept = folder.getChildFile (c.kept);
        ASSERT_TRUE (kept.getParentDirectory().createDirectory());
        if (c.exists)
            ASSERT_TRUE (kept.replaceWithText (properties ("<VALUE name=\"old\" val=\"1\"/>")));
        auto pointedAt = kept;
        if (c.between != nullptr)
        {
            pointedAt = folder.getChildFile (c.between);
            ASSERT_TRUE (pointedAt.getParentDirectory().createDirectory());
            // This makes a link at pointedAt that leads to kept, so the settings link reaches kept
            // in two steps: config, then middle, then dotfiles.
            ASSERT_TRUE (kept.createSymbolicLink (pointedAt, true));
        }
        // A null linkText gives an absolute link to pointedAt. A given text is stored as it is and
        // resolved from the link's own folder: from config/Norvane Ferrin, ../../dotfiles is the
        // folder beside config.
        const juce::String linkText = c.linkText != nullptr ? juce::String (c.linkText) : pointedAt.getFullPathName();
        ASSERT_EQ (::symlink (linkText.toRawUTF8(), linkPlace.getFullPathName().toRawUTF8()), 0);

        {
            juce::ApplicationProperties settings;
            settings.setStorageParameters (UserSettingsFile::writingThroughLink (o));
            auto* user = settings.getUserSettings();
            ASSERT_NE (user, nullptr);
            // Reading goes through the link as well, even in the case that ends as a plain file:
            // old must be loaded before new is added, so that the save carries both.
            EXPECT_EQ (user->getIntValue ("old"), c.exists ? 1 : 0);
            user->setValue ("new", 2);
            EXPECT_TRUE (user->saveIfNeeded());
        }

        EXPECT_EQ (linkPlace.isSymbolicLink(), c.staysALink);
        // Where the link does not survive, the settings are looked for at the link's own place.
        const auto saved = (c.staysALink ? kept : linkPlace).loadFileAsString();
        EXPECT_TRUE (saved.contains ("name=\"new\" val=\"2\"")) << saved;
        EXPECT_EQ (saved.contains ("name=\"old\""), c.exists) << saved;
    }
    folder.deleteRecursively();
}
