/*
 * Renders a component tree to a PNG of a requested width and checks the decoded file, pixel by
 * pixel where position matters. A page of known colours and sizes makes the expected result
 * computable: the scale is the requested width divided by the component's width, and the height
 * follows from it. The remaining tests cover the naming of repeated shots and the requests that
 * must leave nothing on disk, which are answered with an empty juce::File.
 */
#include <gtest/gtest.h>

#include "services/screenshot.h"
#include "testing/sanitizer_build.h"

namespace
{
// A single flat colour, so that a pixel tells which component was drawn there.
struct Filled : juce::Component
{
    explicit Filled (juce::Colour c) : colour (c) {}
    void paint (juce::Graphics& g) override { g.fillAll (colour); }
    juce::Colour colour;
};

// A blue page of 1000 x 600 with a red box at (100, 200), 200 x 100.
struct Page : Filled
{
    Page() : Filled (juce::Colours::blue)
    {
        addAndMakeVisible (box);
        box.setBounds (100, 200, 200, 100);
        setSize (1000, 600);
    }
    Filled box { juce::Colours::red };
};

struct ScreenshotTest : ::testing::Test
{
    juce::TemporaryFile scratch;
    juce::File folder;
    Page page;

    void SetUp() override { ASSERT_TRUE ((folder = scratch.getFile()).createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File saved (const juce::String& name) const { return folder.getChildFile (name); }
};

// Decodes the saved file, so that the checks see what was written and not an image in memory. A
// file that cannot be decoded gives an image of width 0.
juce::Image readBack (const juce::File& file)
{
    return juce::ImageFileFormat::loadFrom (file);
}
} // namespace

TEST_F (ScreenshotTest, RendersAtTheRequestedWidthWithTheChildAtTheScaledPlace)
{
#ifdef FERRIN_SANITIZED_BUILD
    GTEST_SKIP() << "pixel work on one thread: a sanitizer finds nothing in it and multiplies its time";
#endif
    // The scale is 4500 / 1000 = 4.5, which makes the height 600 * 4.5 = 2700.
    const auto file = saveScreenshot (page, "FERRIN SCREENSHOT", 4500.0f, folder);
    ASSERT_EQ (file, saved ("FERRIN SCREENSHOT.png"));
    const auto image = readBack (file);
    ASSERT_EQ (image.getWidth(), 4500);
    ASSERT_EQ (image.getHeight(), 2700);

    // The box covers 450..1350 x 900..1350 at scale 4.5.
    struct Probe
    {
        int x, y;
        juce::Colour colour;
    };
    // The probes near the box lie two to four pixels inside or outside its edges, so smoothing at
    // a border cannot decide the result. The last one is the bottom right pixel, which shows that
    // the page fills the image.
    for (const auto& p : { Probe { 452, 902, juce::Colours::red }, Probe { 1347, 1347, juce::Colours::red },
                           Probe { 900, 1125, juce::Colours::red }, Probe { 446, 1125, juce::Colours::blue },
                           Probe { 1354, 1125, juce::Colours::blue }, Probe { 900, 896, juce::Colours::blue },
                           Probe { 900, 1354, juce::Colours::blue }, Probe { 4499, 2699, juce::Colours::blue } })
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getARGB(), p.colour.getARGB()) << p.x << "," << p.y;
}

TEST_F (ScreenshotTest, ASmallerWidthGivesASmallerImageInProportion)
{
    // At scale 0.333 the box covers about 33 to 100 across and 67 to 100 down, so (66, 83) is near
    // its middle and (20, 20) is outside.
    const auto image = readBack (saveScreenshot (page, "small", 333.0f, folder));
    EXPECT_EQ (image.getWidth(), 333);
    EXPECT_EQ (image.getHeight(), 200); // 199.8 rounded up
    EXPECT_EQ (image.getPixelAt (66, 83).getARGB(), juce::Colours::red.getARGB());
    EXPECT_EQ (image.getPixelAt (20, 20).getARGB(), juce::Colours::blue.getARGB());
}

TEST_F (ScreenshotTest, FurtherShotsTakeNumberedNames)
{
    // An existing file is never overwritten: the first repeat gets "(2)", the next "(3)".
    EXPECT_EQ (saveScreenshot (page, "FERRIN SCREENSHOT", 500.0f, folder), saved ("FERRIN SCREENSHOT.png"));
    EXPECT_EQ (saveScreenshot (page, "FERRIN SCREENSHOT", 500.0f, folder), saved ("FERRIN SCREENSHOT (2).png"));
    EXPECT_EQ (saveScreenshot (page, "FERRIN SCREENSHOT", 500.0f, folder), saved ("FERRIN SCREENSHOT (3).png"));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 3);
    EXPECT_EQ (readBack (saved ("FERRIN SCREENSHOT (2).png")).getWidth(), 500);
}

TEST_F (ScreenshotTest, NothingIsWrittenForAnImpossibleSizeOrNoFolder)
{
    // A component of width 0 gives no scale to work with, whatever width is requested.
    Filled empty { juce::Colours::green };
    empty.setSize (0, 600);
    struct Case
    {
        juce::Component* component;
        float width;
        juce::File where;
        const char* what;
    };
    for (const auto& c : { Case { &page, 0.0f, folder, "width 0" }, Case { &page, -100.0f, folder, "negative width" },
                           Case { &page, std::numeric_limits<float>::infinity(), folder, "infinite width" },
                           Case { &page, std::numeric_limits<float>::quiet_NaN(), folder, "no width" },
                           Case { &empty, 4500.0f, folder, "component of width 0" },
                           Case { &page, 4500.0f, juce::File(), "empty folder path" } })
        EXPECT_EQ (saveScreenshot (*c.component, "FERRIN SCREENSHOT", c.width, c.where), juce::File()) << c.what;
    // Folders are counted too, so a refused request may not leave even an empty one.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (ScreenshotTest, AFolderThatCannotBeWrittenGivesNoFile)
{
    // The target folder has to exist beforehand: saving fails instead of creating it.
    const auto absent = folder.getChildFile ("absent");
    EXPECT_EQ (saveScreenshot (page, "FERRIN SCREENSHOT", 500.0f, absent), juce::File());
    EXPECT_FALSE (absent.exists());
}
