/*
 * Copies the first child of DEVICES into `shown` and paints one row from that copy, so paint()
 * does not read the tree. Tree callbacks only trigger an asynchronous update: a burst of property
 * changes ends in one handleAsyncUpdate(), which refills or clears `shown` and repaints. The back
 * arrow works the other way round: it writes the page and removes the device, and the removal
 * returns through the same callbacks.
 */
#include "app/device_info_component.h"

#include <cmath>

#include "base/log.h"
#include "base/thread_checks.h"
#include "base/visible_name.h"
#include "state/identifiers.h"
#include "state/method_names.h"
#include "ui/typeface_names.h"

namespace
{
constexpr int storageWidth = 168;
constexpr int barWidth = 140, barHeight = 14;
// The bar's width less a 3-pixel margin on either side: 140 - 6.
constexpr int usedWidth = 134;

// Rounded up, since a cell a fraction of a pixel too narrow would make drawText shorten the text
// with an ellipsis.
int textWidth (const juce::Font& font, const juce::String& text)
{
    return static_cast<int> (std::ceil (font.getStringWidthFloat (text)));
}
} // namespace

DeviceInfoComponent::DeviceInfoComponent (juce::ValueTree mainViewNode, juce::ValueTree devicesNode)
    : mainView (std::move (mainViewNode)), devices (std::move (devicesNode))
{
    backArrow.lineThickness = 1.5f;
    backArrow.armLength = 5.0f;
    addAndMakeVisible (backArrow);
    backArrow.onClick = [this] { goBack(); };

    // A listener of DEVICES hears the changes of every device node below it as well.
    devices.addListener (this);
    // The device may already be in the tree, and then no callback would announce it.
    triggerAsyncUpdate();
}

DeviceInfoComponent::~DeviceInfoComponent()
{
    // Listeners belong to the ValueTree object they were added to, so this has to go through the
    // same member.
    devices.removeListener (this);
}

// Sets the page first, then drops the first device, both without undo. The removal triggers the
// update that shows the next device or an empty row.
void DeviceInfoComponent::goBack()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    mainView.setProperty (IDs::page, 0, nullptr);
    if (devices.getNumChildren() > 0)
        devices.removeChild (0, nullptr);
}

void DeviceInfoComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (tree.hasType (IDs::DEVICE))
        triggerAsyncUpdate();
}

// A device added or removed changes which node is the first one.
void DeviceInfoComponent::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (child.hasType (IDs::DEVICE))
        triggerAsyncUpdate();
}

void DeviceInfoComponent::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (child.hasType (IDs::DEVICE))
        triggerAsyncUpdate();
}

void DeviceInfoComponent::handleAsyncUpdate()
{
    // getChild() returns an invalid tree when there is no such child, so an empty DEVICES ends in
    // clearDeviceInfo().
    const auto device = devices.getChild (0);
    if (! device.isValid())
        clearDeviceInfo();
    else if (! device.hasType (IDs::DEVICE))
    {
        ferrin::log::error ("No valid device.");
        clearDeviceInfo();
    }
    else
        updateDeviceInfo (device);
    repaint();
}

void DeviceInfoComponent::updateDeviceInfo (const juce::ValueTree& device)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    shown.productType = device.getProperty (IDs::productType, 0);
    shown.name = device[IDs::name].toString();
    shown.storageSupported = device.getProperty (IDs::storageSpace, false);
    shown.fileWritingSupported = device.getProperty (IDs::fsOpenFileWriter, false);

    if (! shown.storageSupported || ! shown.fileWritingSupported)
    {
        shown.freeFraction = 1.0f;
        shown.freeSizeText = {};
    }
    else
    {
        // 250 free bytes of 1000 give the fraction 0.25 and the text "25% Free". The size text is
        // made from the byte count, not from the rounded fraction.
        const auto freeBytes = static_cast<double> (device.getProperty (IDs::storageFreeBytes, 0));
        const auto totalBytes = static_cast<double> (device.getProperty (IDs::storageTotalBytes, 0));
        shown.freeFraction = static_cast<float> (freeBytes) / static_cast<float> (totalBytes);
        // With no total there is no free space to speak of: the bar draws as free, the text says 0%.
        shown.freePercentageText = std::isfinite (shown.freeFraction) ? juce::String (juce::roundToInt (shown.freeFraction * 100.0f)) + "% Free"
                                                                      : juce::String ("0% Free");
        shown.freeSizeText = juce::File::descriptionOfSizeInBytes (static_cast<juce::int64> (freeBytes));
    }
    shown.osVersion = device[IDs::osVersion].toString();
}

// Resetting fileWritingSupported is enough to hide the whole storage part, since paint() wants
// both flags.
void DeviceInfoComponent::clearDeviceInfo()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    shown.name = {};
    shown.freeSizeText = {};
    shown.osVersion = {};
    shown.freeFraction = 1.0f;
    shown.productType = 0;
    shown.fileWritingSupported = false;
}

void DeviceInfoComponent::resized()
{
    backArrow.setBounds (0, 0, juce::jmin (getWidth(), arrowWidth), getHeight());
}

// Centres the bar in the storage area at the right end, inside margins of 8 pixels. For 600 x 32
// the area starts at 600 - 168 = 432, so x is 432 + 8 + (144 - 140) / 2 = 442 and y is 8 + (16 -
// 14) / 2 = 9.
juce::Rectangle<int> DeviceInfoComponent::barBounds (int width, int height)
{
    const auto rest = width - juce::jmin (width, arrowWidth);
    const auto storage = juce::jmin (rest, storageWidth);
    const auto storageLeft = width - storage;
    return { storageLeft + 8 + (juce::jmax (0, juce::jmax (0, storage - 8) - 16) - barWidth) / 2,
             8 + (juce::jmax (0, height - 16) - barHeight) / 2, barWidth, barHeight };
}

void DeviceInfoComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    g.fillAll (juce::Colour (0xff5a5858));

    const auto left = juce::jmin (w, arrowWidth);
    const auto rest = w - left;

    if (shown.storageSupported && shown.fileWritingSupported)
    {
        const auto storage = juce::jmin (rest, storageWidth);
        const auto bar = barBounds (w, h);
        g.setColour (juce::Colour (0xff3a383a));
        g.fillRect (bar);

        // A fraction that is no number (a total of 0) draws as all free.
        const auto fraction = std::isnan (shown.freeFraction) ? 1.0f : juce::jlimit (0.0f, 1.0f, shown.freeFraction);
        // With 5 % free or less the used part turns red.
        g.setColour (juce::Colour (fraction > 0.05f ? 0xffe0a272 : 0xfffa1414));
        // Grows from the left with the used share: 0.25 free gives 0.75 * 134 = 100.5, cut to 100
        // pixels.
        g.fillRect (bar.getX() + 3, bar.getY() + 3, juce::jmax (0, static_cast<int> ((1.0f - fraction) * usedWidth)), 8);

        const juce::Font font (TypefaceNames::text55, 16.0f, juce::Font::plain);
        g.setFont (font);
        g.setColour (juce::Colour (0xffc4c4c4));
        auto room = juce::Rectangle<int> (left, 0, rest - storage, h);
        // Cuts each cell from the right end of what is left, so the calls below run against the
        // reading order: size, slash, percentage. In a narrow row the percentage is the first to
        // lose its room.
        const auto take = [&] (int width, const juce::String& text, juce::Justification justification) {
            const auto cell = room.removeFromRight (juce::jmin (room.getWidth(), width));
            g.drawText (text, cell, justification, true);
        };
        take (textWidth (font, shown.freeSizeText), shown.freeSizeText, juce::Justification::centredRight);
        take (12, "/", juce::Justification::centred);
        take (textWidth (font, shown.freePercentageText), shown.freePercentageText, juce::Justification::centredRight);
    }

    g.setColour (juce::Colours::white);
    const juce::Font nameFont (TypefaceNames::text75, 16.0f, juce::Font::plain);
    const auto name = visibleName (shown.name);
    // The extra 12 pixels are the gap before the version, which gets only what the name leaves of
    // the row.
    const auto nameWidth = juce::jmin (rest, textWidth (nameFont, name) + 12);
    const juce::Rectangle<int> nameCell (left, (h - 32) / 2, nameWidth, 32);
    g.setFont (nameFont);
    g.drawText (name, nameCell, juce::Justification::centredLeft, true);

    const juce::Font versionFont (TypefaceNames::text55, 14.0f, juce::Font::plain);
    g.setFont (versionFont);
    g.drawText (shown.osVersion, nameCell.getRight(), nameCell.getY(), juce::jmin (rest - nameWidth, textWidth (versionFont, shown.osVersion)), 32,
                juce::Justification::centredLeft, true);
}
