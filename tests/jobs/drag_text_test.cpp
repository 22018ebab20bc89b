/*
 * Checks the text shown for a drag and the reading of the XML that describes the dragged items,
 * including what is logged when that XML cannot be read.
 */
#include <gtest/gtest.h>

#include "jobs/drag_text.h"
#include "testing/log_capture.h"

// The plural starts at two, so 0 gives "0 item". An empty destination still keeps its line.
TEST (DragText, CopyDescriptions)
{
    const struct
    {
        int count;
        const char* destination;
        const char* text;
    } cases[] = {
        { 0, "/samples", "Copy 0 item to \n/samples\n on Digitone" },
        { 1, "/samples", "Copy 1 item to \n/samples\n on Digitone" },
        { 2, "/samples/drums", "Copy 2 items to \n/samples/drums\n on Digitone" },
        { 3, "", "Copy 3 items to \n\n on Digitone" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (makeCopyDescription (c.count, "Digitone", c.destination), juce::String (c.text)) << c.count;
}

TEST (DragText, TreesFromXmlText)
{
    juce::ValueTree files ("FILES");
    juce::ValueTree file ("FILE");
    file.setProperty ("path", "/samples/my kit/kick.wav", nullptr);
    file.setProperty ("size", 1234, nullptr);
    files.appendChild (file, nullptr);

    const auto back = valueTreeFromXmlString (files.toXmlString());
    // XML holds attributes as text, so the number 1234 comes back as a string and has to compare
    // equal to the original all the same.
    EXPECT_TRUE (back.isEquivalentTo (files));

    for (const juce::String bad : { "", "not xml at all", "<FILES><FILE></FILES>" })
    {
        ferrin::testing::ScopedLogCapture log;
        EXPECT_FALSE (valueTreeFromXmlString (bad).isValid()) << bad;
        EXPECT_EQ (log.sink().lines().size(), 1u) << bad;
        EXPECT_TRUE (log.contains (spdlog::level::err, "Could not parse xml string: " + bad.toStdString())) << bad;
    }
}

// The program's own drag text grows with the rows dragged: 20,000 rows were refused by the cap meant
// for settings files, and the whole text went into the log, at every drag move.
TEST (DragText, LargeDragsParseAndRefusedOnesLogOnlyTheirStart)
{
    juce::ValueTree files ("FILELIST");
    files.appendChild (juce::ValueTree ("META", { { "targetMachine", 1 }, { "cwd", "/home/u" } }), nullptr);
    for (int i = 0; i < 20000; ++i)
        files.appendChild (juce::ValueTree ("FILE", { { "path", "\"/home/u/take " + juce::String (i) + ".wav\"" } }), nullptr);
    const auto text = files.toXmlString();
    // The META child and 20,000 FILE rows.
    EXPECT_EQ (valueTreeFromXmlString (text).getNumChildren(), 20001);

    // Cuts off the closing FILELIST tag, which is 11 characters long, so the text is no longer
    // well-formed.
    const auto cut = text.dropLastCharacters (20);
    ferrin::testing::ScopedLogCapture log;
    EXPECT_FALSE (valueTreeFromXmlString (cut).isValid());
    ASSERT_EQ (log.sink().lines().size(), 1u);
    const auto line = log.sink().lines()[0].text;
    // The text runs to hundreds of thousands of characters; the log may hold its start and its
    // full length, but not the whole.
    EXPECT_LT (line.size(), 600u);
    EXPECT_NE (line.find ("Could not parse xml string: " + cut.substring (0, 100).toStdString()), std::string::npos);
    EXPECT_NE (line.find (juce::String (cut.length()).toStdString() + " characters"), std::string::npos) << line;
    EXPECT_EQ (whyDragTextIsRefused (cut), "the description of the dragged items could not be read");
}
