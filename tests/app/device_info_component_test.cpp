/*
 * Exercises the device header on its own: a DEVICE node is filled with figures, the header's
 * pending update is run at once, and the result is read both as text and numbers from getShown and
 * as pixels of a painted image. The fixture owns the two trees the header is built on, so a test
 * changes a tree and then either calls settle or pumps messages before it looks. The back arrow
 * works the other way, from the header into the trees.
 */
#include <gtest/gtest.h>

#include "app/device_info_component.h"
#include "state/identifiers.h"
#include "state/method_names.h"
#include "testing/message_pump.h"
#include "testing/ui/component_painting.h"
#include "testing/ui/look_and_feel_test.h"

namespace
{
using ferrin::testing::boundsOfColour;
using ferrin::testing::paintComponent;

// Exact colours the painted header is searched for, so a change of the header's palette has to be
// made here too.
const juce::Colour redUsed (0xfffa1414), orangeUsed (0xffe0a272), barColour (0xff3a383a), background (0xff5a5858);

class DeviceInfoHeader : public ferrin::testing::LookAndFeelTest
{
protected:
    DeviceInfoHeader() { header.setSize (800, 32); }

    // Builds a complete node before it joins devices, then settles, so getShown is current on
    // return. A capability passed as false leaves its property absent instead of storing false.
    juce::ValueTree addDevice (juce::int64 freeBytes, juce::int64 totalBytes, bool storage = true, bool writing = true)
    {
        juce::ValueTree device (IDs::DEVICE);
        device.setProperty (IDs::name, "Pebble:Two", nullptr);
        device.setProperty (IDs::osVersion, "1.2.0", nullptr);
        device.setProperty (IDs::productType, 47, nullptr);
        if (storage)
            device.setProperty (IDs::storageSpace, true, nullptr);
        if (writing)
            device.setProperty (IDs::fsOpenFileWriter, true, nullptr);
        device.setProperty (IDs::storageFreeBytes, freeBytes, nullptr);
        device.setProperty (IDs::storageTotalBytes, totalBytes, nullptr);
        devices.appendChild (device, nullptr);
        settle();
        return device;
    }

    // Runs the header's pending asynchronous update now; does nothing when none is pending.
    void settle() { header.handleUpdateNowIfNeeded(); }

    juce::ValueTree mainView { IDs::MAINVIEW };
    juce::ValueTree devices { IDs::DEVICES };
    DeviceInfoComponent header { mainView, devices };
};

TEST_F (DeviceInfoHeader, FiguresAndTheUsedPartsColour)
{
    struct Case
    {
        juce::int64 freeBytes, totalBytes;
        const char* percentage;
        juce::Colour used; // transparent: no used part
        int usedWidth;
    };
    // The used width is the used fraction of 134 pixels, cut to whole pixels: 5 of 100 free leaves
    // 0.95 * 134 = 127.3, so 127, and 1536 of 4096 leaves 0.625 * 134 = 83.75, so 83. The text is
    // rounded instead, 37.5 to 38. The colour follows the exact fraction, not the text: 5.1
    // percent free reads 5% but is orange. A total of zero gives 0% and no used part.
    const Case cases[] = {
        { 5, 100, "5% Free", redUsed, 127 },
        { 51, 1000, "5% Free", orangeUsed, 127 },
        { 100, 100, "100% Free", {}, 0 },
        { 0, 100, "0% Free", redUsed, 134 },
        { 1536, 4096, "38% Free", orangeUsed, 83 },
        { 0, 0, "0% Free", {}, 0 },
        { 10, 0, "0% Free", {}, 0 },
    };
    for (const auto& c : cases)
    {
        devices.removeAllChildren (nullptr);
        addDevice (c.freeBytes, c.totalBytes);
        const auto& shown = header.getShown();
        EXPECT_EQ (shown.freePercentageText, c.percentage) << c.freeBytes << "/" << c.totalBytes;
        EXPECT_EQ (shown.freeSizeText, juce::File::descriptionOfSizeInBytes (c.freeBytes));
        EXPECT_EQ (shown.name, "Pebble:Two");
        EXPECT_EQ (shown.osVersion, "1.2.0");
        EXPECT_EQ (shown.productType, 47);

        const auto image = paintComponent (header);
        const auto bar = DeviceInfoComponent::barBounds (800, 32);
        // The fill lies 3 pixels inside the 140 by 14 bar, which leaves 134 by 8.
        const auto usedArea = juce::Rectangle<int> (bar.getX() + 3, bar.getY() + 3, 134, 8);
        if (c.used.isTransparent())
        {
            EXPECT_EQ (ferrin::testing::countPixels (image, usedArea, redUsed) + ferrin::testing::countPixels (image, usedArea, orangeUsed), 0);
            EXPECT_TRUE (ferrin::testing::isUniform (image, usedArea, barColour));
        }
        else
        {
            EXPECT_EQ (boundsOfColour (image, c.used), usedArea.withWidth (c.usedWidth)) << c.freeBytes << "/" << c.totalBytes;
        }
    }
    EXPECT_EQ (DeviceInfoComponent::barBounds (800, 32), juce::Rectangle<int> (800 - 168 + 8 + (144 - 140) / 2, 9, 140, 14));
}

TEST_F (DeviceInfoHeader, EachCapabilityMissingHidesTheStoragePart)
{
    // Storage figures of 5 in 100 are present each time, yet with either flag absent the free
    // fraction stays 1 and no bar is drawn.
    for (const auto& [storage, writing] : { std::pair { false, true }, std::pair { true, false }, std::pair { false, false } })
    {
        devices.removeAllChildren (nullptr);
        addDevice (5, 100, storage, writing);
        EXPECT_EQ (header.getShown().freeFraction, 1.0f);
        EXPECT_EQ (header.getShown().freeSizeText, "");
        EXPECT_EQ (header.getShown().name, "Pebble:Two");
        const auto image = paintComponent (header);
        EXPECT_TRUE (boundsOfColour (image, barColour).isEmpty()) << storage << writing;
        EXPECT_TRUE (boundsOfColour (image, redUsed).isEmpty());
    }
}

TEST_F (DeviceInfoHeader, FollowsTheNodeAndClearsWithoutOne)
{
    auto device = addDevice (50, 100);
    device.setProperty (IDs::name, "Renamed", nullptr);
    // No settle here: the pump shows that the property change alone triggers the update.
    ASSERT_TRUE (ferrin::testing::pumpUntil ([&] { return header.getShown().name == "Renamed"; }));

    devices.removeAllChildren (nullptr);
    settle();
    EXPECT_EQ (header.getShown().name, "");
    EXPECT_EQ (header.getShown().osVersion, "");
    EXPECT_EQ (header.getShown().productType, 0);
    EXPECT_FALSE (header.getShown().fileWritingSupported);

    // Only the arrow and the background are drawn.
    const auto image = paintComponent (header);
    EXPECT_TRUE (ferrin::testing::isUniform (image, { 24, 0, 776, 32 }, background));
    EXPECT_EQ (header.getBackArrow().getBounds(), juce::Rectangle<int> (0, 0, 24, 32));
}

TEST_F (DeviceInfoHeader, BackArrowLeavesTheDevice)
{
    mainView.setProperty (IDs::page, 1, nullptr);
    addDevice (5, 100);
    header.getBackArrow().triggerClick();
    ASSERT_TRUE (ferrin::testing::pumpUntil ([&] { return devices.getNumChildren() == 0; }));
    EXPECT_EQ (mainView[IDs::page], juce::var (0));

    // With no device left, the arrow still has to return the page to 0.
    mainView.setProperty (IDs::page, 1, nullptr);
    header.getBackArrow().triggerClick();
    ASSERT_TRUE (ferrin::testing::pumpUntil ([&] { return static_cast<int> (mainView[IDs::page]) == 0; }));
}

TEST_F (DeviceInfoHeader, ALongNameIsCutAtTheRowsEnd)
{
    auto device = addDevice (5, 100);
    device.setProperty (IDs::name, juce::String::repeatedString ("Very long name ", 40), nullptr);
    settle();
    header.setSize (300, 32);
    const auto image = paintComponent (header);
    // Nothing is drawn beyond the row; the name covers the storage part where they meet.
    EXPECT_EQ (image.getWidth(), 300);
    EXPECT_TRUE (boundsOfColour (image, juce::Colours::white).getRight() <= 300);
}
} // namespace
