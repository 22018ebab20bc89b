/*
 * Offers this computer and the connected devices in a combo box and writes the chosen id to the
 * explore node as its target machine. Changes in the devices tree and new requirements only
 * trigger an asynchronous update, so a burst of them ends in one rebuild by refreshItems(). The
 * rebuild filters the devices through qualifies(), puts the former selection back or falls back to
 * the computer, and the resulting notification reaches the explore node through comboBoxChanged().
 */
#include "explorers/connected_devices_combo_box.h"

#include <algorithm>
#include <cmath>

#include "base/thread_checks.h"
#include "state/device_identity.h"
#include "state/identifiers.h"
#include "state/product_types.h"
#include "ui/typeface_names.h"
#include "ui/widgets/product_type.h"

namespace
{
// The types listed here get a label of their own in place of the shared product name; type 24, for
// example, reads "Osprey/Keys".
juce::String familyLabelFor (int productType)
{
    switch (productType)
    {
        case 2: return "Brindle/Keys";
        case 24: return "Osprey/Keys";
        default: return productTypeName (productType);
    }
}
} // namespace

// Copies its texts out of the tree once, so an item does not follow later changes; the combo box
// shows them by building new items.
ConnectedDevicesComboBox::DeviceComboBoxDeviceItem::DeviceComboBoxDeviceItem (juce::ValueTree device)
    : name (device.getProperty (IDs::name).toString()),
      osVersion (device.getProperty (IDs::osVersion).toString()),
      familyLabel (familyLabelFor (getProductType (device))),
      transport (device.getProperty (IDs::transportProtocol).toString())
{
    // This type shows a fixed name, whatever name the device node carries.
    if (getProductType (device) == 47)
        name = "Pebble Two";
    hue = 9;
}

void ConnectedDevicesComboBox::DeviceComboBoxDeviceItem::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    if (isItemHighlighted())
        g.fillAll (juce::Colour (0xff646464));

    if (selected)
    {
        g.setFont (juce::Font (TypefaceNames::text75, 12.0f, juce::Font::plain));
        g.setColour (juce::Colour (0xfff0f0f0));
    }
    else
    {
        g.setFont (juce::Font (TypefaceNames::text55, 12.0f, juce::Font::plain));
        g.setColour (juce::Colour (0xffa0a0a0));
    }
    g.drawText (name, juce::Rectangle<int> (8, 4, w - 10, h - 8), juce::Justification::centredLeft, true);

    const juce::Font detailFont (TypefaceNames::text55, 12.0f, juce::Font::plain);
    const auto detail = getDetailText();
    // A detail 100.4 wide gives 101 + 17 = 118. In an item 200 wide the text then starts at 76, is
    // 101 wide and ends at 177. The end is 23 from the right edge at any width; the limit of w - 8
    // only makes a long text start further right and be shortened.
    const auto boxWidth = std::min (static_cast<int> (std::ceil (detailFont.getStringWidthFloat (detail))) + 17, w - 8);
    g.setFont (detailFont);
    g.setColour (juce::Colour (0xff646464));
    g.drawText (detail, juce::Rectangle<int> (w - 6 - boxWidth, 4, boxWidth - 17, h - 8), juce::Justification::centredRight, true);
}

void ConnectedDevicesComboBox::DeviceComboBoxDeviceItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 200;
    idealHeight = 26;
}

juce::String ConnectedDevicesComboBox::DeviceComboBoxDeviceItem::getText()
{
    return name;
}

juce::String ConnectedDevicesComboBox::DeviceComboBoxDeviceItem::getDetailText()
{
    return familyLabel + " " + osVersion + " " + transport;
}

ConnectedDevicesComboBox::ConnectedDevicesComboBox (juce::ValueTree devicesNode, juce::ValueTree exploreNode)
    : devices (std::move (devicesNode)), explore (std::move (exploreNode))
{
    setHue (9);
    addAndMakeVisible (comboBox);
    comboBox.addListener (this);
    devices.addListener (this);
    // The items are built later from the message loop, so requirements added right after
    // construction already count in the first build.
    triggerAsyncUpdate();
}

ConnectedDevicesComboBox::~ConnectedDevicesComboBox()
{
    devices.removeListener (this);
    comboBox.removeListener (this);
}

// Methods of one group are all needed, while one complete group is enough. A negative group is
// ignored.
void ConnectedDevicesComboBox::addRequiredMethod (const juce::String& methodName, int group)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (group < 0)
        return;
    // Groups are best numbered from 0 without gaps: a skipped number becomes an empty group, which
    // every device fulfils.
    if (requirementGroups.size() <= static_cast<size_t> (group))
        requirementGroups.resize (static_cast<size_t> (group) + 1);
    requirementGroups[static_cast<size_t> (group)].push_back (methodName);
    triggerAsyncUpdate();
}

void ConnectedDevicesComboBox::selectLocalDeviceWithNotification()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // "My Computer" is always an item once the items are built.
    handleUpdateNowIfNeeded();
    if (comboBox.getNumItems() == 0)
        refreshItems();
    // Selected silently and then reported by a direct call, so the explore node is already set
    // when this method returns, even if the computer was selected before.
    comboBox.setSelectedId (localDeviceId, juce::dontSendNotification);
    comboBoxChanged (&comboBox);
}

void ConnectedDevicesComboBox::resized()
{
    comboBox.setBounds (getLocalBounds());
}

void ConnectedDevicesComboBox::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    triggerAsyncUpdate();
}

void ConnectedDevicesComboBox::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    triggerAsyncUpdate();
}

void ConnectedDevicesComboBox::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    triggerAsyncUpdate();
}

void ConnectedDevicesComboBox::valueTreeChildOrderChanged (juce::ValueTree&, int, int)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    triggerAsyncUpdate();
}

void ConnectedDevicesComboBox::comboBoxChanged (juce::CustomComboBox*)
{
    explore.setProperty (IDs::targetMachine, comboBox.getSelectedId(), nullptr);
}

void ConnectedDevicesComboBox::handleAsyncUpdate()
{
    refreshItems();
    repaint();
}

bool ConnectedDevicesComboBox::qualifies (const juce::ValueTree& device) const
{
    if (requirementGroups.empty())
        return true;
    // With "a" and "b" in group 0 and "c" in group 1, a device passes if it has both "a" and "b",
    // or if it has "c". A property that is missing or false counts as not offered.
    return std::any_of (requirementGroups.begin(), requirementGroups.end(), [&] (const auto& group) {
        return std::all_of (group.begin(), group.end(), [&] (const juce::String& method) {
            // An empty name is no property (and no valid identifier): it counts as absent.
            return method.isNotEmpty() && static_cast<bool> (device.getProperty (juce::Identifier (method), false));
        });
    });
}

void ConnectedDevicesComboBox::refreshItems()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // Read before clear() empties the box, since the selection has to survive the rebuild. An id
    // below 1 stands for no selection and becomes the computer.
    auto rememberedId = comboBox.getSelectedId();
    comboBox.clear();
    comboBox.addItem ("My Computer", localDeviceId);
    if (rememberedId < 1)
        rememberedId = localDeviceId;

    for (const auto& device : devices)
    {
        if (! static_cast<bool> (device.getProperty (IDs::connected, false)) || ! qualifies (device))
            continue;
        const auto id = deviceUidFromTree (device);
        auto item = std::make_unique<DeviceComboBoxDeviceItem> (device);
        // A device without a usable id gets no entry; its item is freed at the end of the pass.
        if (id != 0)
        {
            // Taken before the call, because the item is moved away in the same argument list.
            const auto title = item->getText();
            comboBox.addCustomItem (id, std::move (item), title);
        }
    }

    comboBox.setSelectedId (rememberedId, juce::sendNotificationAsync);
    // If the remembered device has gone, no item carries its id and the text stays empty, so the
    // selection falls back to the computer. The notification is asynchronous, so the explore node
    // follows after this rebuild.
    if (comboBox.getText().isEmpty())
        comboBox.setSelectedId (localDeviceId, juce::sendNotificationAsync);
}
