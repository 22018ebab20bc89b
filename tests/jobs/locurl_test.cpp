#include <climits>
#include <cstring>

#include <gtest/gtest.h>

#include "base/utf8_text.h"
#include "jobs/locurl.h"

namespace
{
struct TempFolder
{
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    // A name of its own: test processes run side by side.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("locurl_" + juce::Uuid().toString());
};

} // namespace

TEST (Locurl, ReadsTheDeviceForm)
{
    const struct
    {
        const char* text;
        int location;
        const char* path;
        const char* name;
    } cases[] = {
        { "am://dev3@/samples:", 3, "/samples", "" },
        { "am://dev@/x:y", 0, "/x", "y" },
        { "am://dev5@\"/samples/my kit\":\"my kick.wav\"", 5, "/samples/my kit", "my kick.wav" },
        { "am://dev4@/a:b:c", 4, "/a", "b" },
        { "am://dev4@", 4, "", "" },
        { "am://dev7", 0, "7", "" },
        { "am://dev2@/a@b:c@d", 2, "/a@b", "c@d" },
        { "am://dev-3@/p:n", -3, "/p", "n" },
        // The index is a plain decimal number within int range; anything else is no device.
        { "am://dev2147483647@/p:n", INT_MAX, "/p", "n" },
        { "am://dev-2147483648@/p:n", INT_MIN, "/p", "n" },
        { "am://dev2147483648@/p:n", 0, "/p", "n" },
        { "am://dev99999999999999999999999@/p:n", 0, "/p", "n" },
        { "am://dev-99999999999999999999999@/p:n", 0, "/p", "n" },
        { "am://dev12abc@/p:n", 0, "/p", "n" },
        { "am://dev 5@/p:n", 0, "/p", "n" },
        { "am://devx@/p:n", 0, "/p", "n" },
        // An apostrophe is part of a name, not a quote of the string form.
        { "am://dev1@/p:'kick'.wav", 1, "/p", "'kick'.wav" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto l = Locurl::fromString (juce::CharPointer_UTF8 (c.text));
        EXPECT_TRUE (l.valid);
        EXPECT_EQ (l.location, c.location);
        EXPECT_EQ (l.path, c.path);
        EXPECT_EQ (l.name, c.name);
        EXPECT_EQ (l.isDirectory, juce::String (c.name).isEmpty());
        EXPECT_EQ (l.size, 0u);
    }
}

TEST (Locurl, DevicePlacesSurviveTheStringForm)
{
    const struct
    {
        int location;
        const char* path;
        const char* name;
        const char* text; // nullptr: only the round trip is checked
    } cases[] = {
        { 5, "/samples/my kit", "kick.wav", "am://dev5@\"/samples/my kit\":kick.wav" },
        { 5, "/samples", "my kick.wav", "am://dev5@/samples:\"my kick.wav\"" },
        { 3, "/samples", "", "am://dev3@/samples:" },
        { 0, "", "", "am://dev0@:" },
        { 4, "/p", "'kick'.wav", "am://dev4@/p:'kick'.wav" },
        // Colons and double quotes are carried inside double quotes, with the quotes doubled.
        { 2, "/a:b", "c", "am://dev2@\"/a:b\":c" },
        { 2, "/p", "say \"hi\"", "am://dev2@/p:\"say \"\"hi\"\"\"" },
        { 2, "/p", "\"", "am://dev2@/p:\"\"\"\"" },
        { 2, "/p", "x:\"y z\":", nullptr },
        { 2, "\"/quoted\"", "\"a b\"", nullptr },
        { 2, "/p", " lead and trail ", nullptr },
        { 2, "/p", "\"\"", nullptr },
        { 2, "/p", "a\"", nullptr },
        { -7, "/B\xc3\xa4nke", "S\xc3\xb6und \xe2\x80\x9c.wav", nullptr },
        { INT_MAX, "/p", "n", nullptr },
        { INT_MIN, "/p", "n", nullptr },
    };
    for (const auto& c : cases)
    {
        const Locurl place (c.location, juce::CharPointer_UTF8 (c.path), juce::CharPointer_UTF8 (c.name), false, 99);
        SCOPED_TRACE (place.toDeviceUrl());
        if (c.text != nullptr)
        {
            EXPECT_EQ (place.toDeviceUrl(), juce::String (c.text));
        }
        EXPECT_EQ (place.toString(), place.toDeviceUrl());
        const auto back = Locurl::fromString (place.toString());
        EXPECT_EQ (back.location, place.location);
        EXPECT_EQ (back.path, place.path);
        EXPECT_EQ (back.name, place.name);
        EXPECT_EQ (back.isDirectory, place.name.isEmpty());
        EXPECT_EQ (back.size, 0u); // the string form carries no size
    }
}

TEST (Locurl, FullPathsAndSeparators)
{
    const juce::String sep (juce::File::getSeparatorString());
    const struct
    {
        int location;
        juce::String path, name, fullPath;
    } cases[] = {
        { 5, "/samples/", "a.wav", "/samples/a.wav" },
        { 5, "/samples", "a.wav", "/samples/a.wav" },
        { 5, "/samples", "", "/samples/" },
        { 5, "/samples/", "", "/samples/" },
        { 5, "/", "x", "/x" },
        { 0, "/x", "y", "/x/y" },
        // The computer's root already ends with the separator: no doubled one after it.
        { 1, sep, "x", sep + "x" },
        { 1, sep + "tmp", "x", sep + "tmp" + sep + "x" },
        { 1, "https://example.com/a.zip?v=1", "https://example.com/a.zip", "https://example.com/a.zip?v=1" },
    };
    for (const auto& c : cases)
    {
        const Locurl place (c.location, c.path, c.name, false, 0);
        SCOPED_TRACE (place.toDeviceUrl());
        EXPECT_EQ (place.getFullPath(), c.fullPath);
        EXPECT_EQ (place.getSeparator(), c.location == 1 ? sep : juce::String ("/"));
    }
}

TEST (Locurl, ComputerPlacesComeFromTheFileSystem)
{
    TempFolder temp;
    const auto file = temp.folder.getChildFile ("a file.wav");
    ASSERT_TRUE (file.replaceWithText ("12345"));

    const auto fromFile = Locurl::fromFile (file);
    EXPECT_TRUE (fromFile.valid);
    EXPECT_EQ (fromFile.location, 1);
    EXPECT_EQ (fromFile.path, temp.folder.getFullPathName());
    EXPECT_EQ (fromFile.name, "a file.wav");
    EXPECT_FALSE (fromFile.isDirectory);
    EXPECT_EQ (fromFile.size, 5u);
    EXPECT_EQ (fromFile.getFullPath(), file.getFullPathName());
    EXPECT_EQ (fromFile.toString(), file.getFullPathName());

    // The plain path reads back as the same place.
    const auto fromText = Locurl::fromString (fromFile.toString());
    EXPECT_EQ (fromText.location, 1);
    EXPECT_EQ (fromText.path, fromFile.path);
    EXPECT_EQ (fromText.name, fromFile.name);
    EXPECT_EQ (fromText.size, 5u);

    // The size of a computer file is read again on every call.
    ASSERT_TRUE (file.replaceWithText ("1234567"));
    EXPECT_EQ (fromFile.getSize(), 7u);
    ASSERT_TRUE (file.deleteFile());
    EXPECT_EQ (fromFile.getSize(), 0u);

    const auto folder = Locurl::fromString (temp.folder.getFullPathName());
    EXPECT_TRUE (folder.isDirectory);
    EXPECT_EQ (folder.name, temp.folder.getFileName());

    const auto missing = Locurl::fromString (temp.folder.getChildFile ("no such folder").getFullPathName());
    EXPECT_EQ (missing.location, 1);
    EXPECT_FALSE (missing.isDirectory);
    EXPECT_EQ (missing.size, 0u);
    EXPECT_EQ (missing.getSize(), 0u);
}

TEST (Locurl, WebAddressesAndDeviceSizes)
{
    const auto web = Locurl::fromString ("https://example.com/files/os.syx?version=2&beta=1");
    EXPECT_TRUE (web.valid);
    EXPECT_EQ (web.location, 1);
    EXPECT_EQ (web.path, "https://example.com/files/os.syx?version=2&beta=1");
    EXPECT_EQ (web.name, "https://example.com/files/os.syx");
    EXPECT_FALSE (web.isDirectory);
    EXPECT_EQ (web.getFullPath(), "https://example.com/files/os.syx?version=2&beta=1");
    EXPECT_EQ (web.toString(), web.getFullPath());
    EXPECT_EQ (web.getSize(), 0u);

    // A device place keeps the size it was made with, however stale.
    EXPECT_EQ (Locurl (5, "/samples", "gone.wav", false, 4096).getSize(), 4096u);

    const Locurl none;
    EXPECT_FALSE (none.valid);
    EXPECT_EQ (none.location, LocurlLocation::none);
}

TEST (Locurl, AnyBytesInAStringAreReadWithoutCuttingPastThem)
{
    // JUCE measures a string holding an overlong zero up to it, and copies it to its real end.
    struct Case
    {
        const char* bytes;
        int location;
    };
    for (const auto& c : { Case { "am://dev3@\"/a\xC0\x80"
                                  "bcdefghijklmnop\":\"n\xC0\x80me.wav\"",
                                  3 },
                           Case { "am://dev\xC0\x80"
                                  "7@/x:y",
                                  LocurlLocation::none },
                           Case { "/tmp/\xE0\x80\x80"
                                  "folder/name\xC1\xBF.wav",
                                  LocurlLocation::computer },
                           Case { "http\xC0\x80://example.invalid/\xC0\x80", LocurlLocation::computer } })
    {
        SCOPED_TRACE (c.bytes);
        // With its size, as JUCE makes file names: the string holds every byte.
        const auto text = juce::String::fromUTF8 (c.bytes, static_cast<int> (std::strlen (c.bytes)));
        const auto place = Locurl::fromString (text);
        EXPECT_EQ (place.location, c.location);
        EXPECT_TRUE (holdsValidText (place.path));
        EXPECT_TRUE (holdsValidText (place.name));
        const Locurl raw (3, text, text, false, 0);
        EXPECT_TRUE (holdsValidText (raw.rebaseFolder (text.substring (0, 2), "/dest")));
    }
}
