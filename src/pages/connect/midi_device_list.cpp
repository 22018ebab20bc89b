/*
 * Lets the user pick a MIDI input and output and turns the choice into a DEVICE node under the
 * devices tree. Port lists arrive on the poller's thread, are parked under pendingLock, and an
 * async update takes them over on the message thread and refills the selectors. The inputs and
 * outputs vectors are replaced in that same step, so a selected item id minus 100 indexes the list
 * its selector was filled from. Tree callbacks repaint or answer the suspend flags.
 */
#include "pages/connect/midi_device_list.h"

#include <algorithm>

#include "base/log.h"
#include "base/thread_checks.h"
#include "state/device_identity.h"
#include "state/identifiers.h"
#include "ui/first_focus.h"

namespace
{
constexpr const char* makerPrefix = "Norvane";

void setPlaceholders (juce::CustomComboBox& selector, bool hasPorts, const char* noPortsText)
{
    selector.setTextWhenNothingSelected (hasPorts ? "Nothing selected" : noPortsText);
}
} // namespace

void fillPortComboBox (juce::CustomComboBox& selector, const std::vector<juce::MidiDeviceInfo>& ports)
{
    // Read before clear(), because the previous choice is found again by its text.
    const auto shown = selector.getText();
    selector.clear();
    for (size_t i = 0; i < ports.size(); ++i)
        selector.addItem (ports[i].name, MidiDeviceList::itemIdOffset + static_cast<int> (i));

    // An item id is 100 plus the port's position: with ports Foo and Norvane X, the second gets
    // 101. Id 0 stays free, since it means that nothing is selected.
    const auto idOf = [] (auto it, const auto& list) { return MidiDeviceList::itemIdOffset + static_cast<int> (it - list.begin()); };
    const auto maker = std::find_if (ports.begin(), ports.end(), [] (const auto& port) { return port.name.startsWith (makerPrefix); });
    const auto same = std::find_if (ports.begin(), ports.end(), [&] (const auto& port) { return port.name.startsWith (shown); });

    // Items were added in port order, so a port's position is also its item index. With Foo shown
    // and the ports Foo and Norvane X, the match is not one of the maker's, so the second branch
    // selects id 101.
    if (same != ports.end() && selector.getItemText (static_cast<int> (same - ports.begin())).startsWith (makerPrefix))
        selector.setSelectedId (idOf (same, ports), juce::sendNotificationAsync);
    else if (maker != ports.end())
        selector.setSelectedId (idOf (maker, ports), juce::sendNotificationAsync);
    else
        selector.setSelectedId (0, juce::dontSendNotification);
}

MidiDeviceList::SpecialButton::SpecialButton() : ActionButton ("Connect")
{
}

// At the 92 by 24 that resized() gives the button, the chevron's tip is at (75, 12) and its arms
// start at x 69, just right of the text area, which ends at 67.
void MidiDeviceList::SpecialButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = getWidth();
    const auto h = getHeight();
    g.fillAll (juce::Colour (isMouseOver (true) ? 0xff323232 : 0xff1e1e1e));
    g.setColour (juce::Colour (0xff646464));
    g.drawRect (getLocalBounds().toFloat(), 1.0f);

    g.setColour (juce::Colour (0xfff0f0f0));
    g.drawText ("Connect", juce::Rectangle<int> (17, 8, std::max (0, w - 42), std::max (0, h - 16)), juce::Justification::centredLeft, true);

    const auto iw = static_cast<float> (w - 34);
    const auto ih = static_cast<float> (h - 16);
    const juce::Point<float> tip (17.0f + iw, ih / 2.0f + 8.0f);
    const auto armX = 17.0f + iw - std::min (6.0f, iw);
    g.drawLine ({ { armX, tip.y - 5.0f }, tip }, 1.5f);
    g.drawLine ({ { armX, tip.y + 5.0f }, tip }, 1.5f);
}

// The status node is looked up as a sibling of the devices node, so the devices node must already
// have its parent when this is built. Initialisers run in declaration order, which puts devices
// ahead of applicationStatus and loading; both read the member, not the moved-from argument.
MidiDeviceList::MidiDeviceList (juce::ValueTree devicesNode)
    : devices (std::move (devicesNode)),
      applicationStatus (devices.getParent().getChildWithName (IDs::APPLICATIONSTATUS)),
      loading (devices)
{
    for (auto* label : { &inputLabel, &outputLabel })
    {
        label->setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (*label);
    }
    setPlaceholders (inputSelector, false, "No MIDI Input available");
    setPlaceholders (outputSelector, false, "No MIDI Output available");
    for (auto* selector : { &inputSelector, &outputSelector })
    {
        selector->addListener (this);
        addAndMakeVisible (*selector);
    }
    connectButton.setEnabled (false);
    // A keyboard user lands here when the connect page shows.
    FirstFocus::mark (connectButton);
    connectButton.addListener (this);
    addAndMakeVisible (connectButton);
    addAndMakeVisible (loading);

    devices.addListener (this);
    applicationStatus.addListener (this);
}

MidiDeviceList::~MidiDeviceList()
{
    // An update still queued must not run on a destroyed object.
    cancelPendingUpdate();
    applicationStatus.removeListener (this);
    devices.removeListener (this);
    connectButton.removeListener (this);
    for (auto* selector : { &inputSelector, &outputSelector })
        selector->removeListener (this);
}

// Centres a block 612 wide, 84 for the labels and 528 for the selectors, in rows of 40, 40 and 32,
// each cut to the height that is left. At width 800, x0 is 94, the selectors span 178 to 706, the
// button 614 to 706, and loading takes the 32 before it.
void MidiDeviceList::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto x0 = (w - 612) / 2;

    const auto r1 = std::min (h, 40);
    inputSelector.setBounds (x0 + 84, 4, 528, std::max (0, r1 - 8));
    inputLabel.setBounds (x0 - 1, 4, 85, std::max (0, r1 - 8));

    const auto r2 = std::min (h - r1, 40);
    outputSelector.setBounds (x0 + 84, r1 + 4, 528, std::max (0, r2 - 8));
    outputLabel.setBounds (x0 - 1, r1 + 4, 85, std::max (0, r2 - 8));

    const auto r3 = std::min (h - r1 - r2, 32);
    connectButton.setBounds (x0 + 520, r1 + r2 + (r3 - 24) / 2, 92, 24);
    loading.setBounds (x0 + 488, r1 + r2, 32, std::max (0, r3));
}

void MidiDeviceList::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (tree == applicationStatus && property == IDs::wasSuspendedAndResumed)
    {
        // Clearing the flag calls this method again, now with false, which ends the recursion. It
        // also makes the next true a change, and a ValueTree reports only changes.
        if (static_cast<bool> (tree.getProperty (property)))
            tree.setProperty (property, false, nullptr);
        return;
    }
    if (tree == applicationStatus && property == IDs::wasSuspended)
    {
        if (static_cast<bool> (tree.getProperty (property)))
        {
            devices.removeAllChildren (nullptr);
            tree.setProperty (property, false, nullptr);
        }
        return;
    }
    repaint();
}

void MidiDeviceList::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    repaint();
}

void MidiDeviceList::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    repaint();
}

void MidiDeviceList::valueTreeChildOrderChanged (juce::ValueTree&, int, int)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    repaint();
}

void MidiDeviceList::valueTreeParentChanged (juce::ValueTree&)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    repaint();
}

void MidiDeviceList::buttonClicked (juce::Button* button)
{
    if (button != &connectButton)
        return;

    if (devices.getNumChildren() > 0)
        devices.removeAllChildren (nullptr);

    // The node is completed while detached, so listeners on the devices tree get one child-added
    // call with these properties in place, not a call for each property.
    juce::ValueTree device (IDs::DEVICE);
    device.setProperty (IDs::name, inputSelector.getText(), nullptr);
    device.setProperty (IDs::transportProtocol, "MIDI", nullptr);
    device.setProperty (IDs::midiInputName, inputSelector.getText(), nullptr);
    device.setProperty (IDs::midiOutputName, outputSelector.getText(), nullptr);
    device.setProperty (IDs::tryConnect, true, nullptr);
    device.setProperty (IDs::connected, false, nullptr);

    // With nothing selected the id is 0 and the index -100, which the range test rejects. The node
    // is still added then, without an input identifier; the output below is handled alike.
    const auto inputIndex = inputSelector.getSelectedId() - itemIdOffset;
    if (inputIndex >= 0 && static_cast<size_t> (inputIndex) < inputs.size())
        device.setProperty (IDs::midiInputIdentifier, inputs[static_cast<size_t> (inputIndex)].identifier, nullptr);
    else
        ferrin::log::error ("Couldn't select midi input with index {}", inputIndex);

    const auto outputIndex = outputSelector.getSelectedId() - itemIdOffset;
    if (outputIndex >= 0 && static_cast<size_t> (outputIndex) < outputs.size())
        device.setProperty (IDs::midiOutputIdentifier, outputs[static_cast<size_t> (outputIndex)].identifier, nullptr);
    else
        ferrin::log::error ("Couldn't select MIDI output with index {}", outputIndex);

    // Computed from the node itself, so it comes after the names and identifiers have been set.
    device.setProperty (IDs::deviceIndex, deviceUidFromTree (device), nullptr);
    devices.appendChild (device, nullptr);
}

void MidiDeviceList::comboBoxChanged (juce::CustomComboBox*)
{
    updateConnectButton();
}

void MidiDeviceList::updateConnectButton()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    bool anyConnected = false;
    for (const auto& device : devices)
        anyConnected = anyConnected || static_cast<bool> (device.getProperty (IDs::connected, false));
    // Port ids begin at 100, so the test for 1 or more only rules out 0, no selection. Both
    // selectors need a port unless some device is already connected.
    connectButton.setEnabled (anyConnected || (inputSelector.getSelectedId() >= 1 && outputSelector.getSelectedId() >= 1));
}

void MidiDeviceList::midiDevicesChanged (DevicePoller& poller)
{
    {
        // Held across both copies, so handleAsyncUpdate() cannot pair new inputs with old outputs.
        // The lock order is pendingLock, then one poller mutex at a time; the caller must hold
        // neither poller mutex, as a std::mutex cannot be locked twice by one thread.
        const std::lock_guard<std::mutex> guard (pendingLock);
        {
            const std::lock_guard<std::mutex> inputGuard (poller.midiInputsMutex);
            pendingInputs = poller.midiInputs;
        }
        {
            const std::lock_guard<std::mutex> outputGuard (poller.midiOutputsMutex);
            pendingOutputs = poller.midiOutputs;
        }
    }
    // Triggers that pile up before the message thread gets to run lead to a single update, which
    // takes the newest lists.
    triggerAsyncUpdate();
}

void MidiDeviceList::handleAsyncUpdate()
{
    {
        // Only the copying is done under the lock, so the poller thread does not wait while the
        // selectors are refilled.
        const std::lock_guard<std::mutex> guard (pendingLock);
        inputs = pendingInputs;
        outputs = pendingOutputs;
    }
    fillPortComboBox (inputSelector, inputs);
    fillPortComboBox (outputSelector, outputs);
    setPlaceholders (inputSelector, ! inputs.empty(), "No MIDI Input available");
    setPlaceholders (outputSelector, ! outputs.empty(), "No MIDI Output available");

    // fillPortComboBox() leaves id 0 when none of the maker's ports is present; the first port, id
    // 100, is chosen then. While a popup is open the choice stays with the user.
    for (auto* selector : { &inputSelector, &outputSelector })
        if (! selector->isPopupActive() && selector->getSelectedId() == 0 && selector->getNumItems() > 0)
            selector->setSelectedId (selector->getItemForIndex (0)->itemID, juce::sendNotification);
}
