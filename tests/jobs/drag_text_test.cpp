#include <gtest/gtest.h>

#include "jobs/drag_text.h"
#include "testing/log_capture.h"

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
    EXPECT_TRUE (back.isEquivalentTo (files));

    for (const juce::String bad : { "", "not xml at all", "<FILES><FILE></FILES>" })
    {
        ferrin::testing::ScopedLogCapture log;
        EXPECT_FALSE (valueTreeFromXmlString (bad).isValid()) << bad;
        EXPECT_EQ (log.sink().lines().size(), 1u) << bad;
        EXPECT_TRUE (log.contains (spdlog::level::err, "Could not parse xml string: " + bad.toStdString())) << bad;
    }
}
