/*
 * Lets the user pick a .syx file, choose a MIDI output and send the file there, with on-screen
 * steps that follow the kind of file. The chosen path lives both in the text field and in the
 * state tree, and sending is possible while the two agree. A send locks the controls, opens the
 * output, if need be over several timer ticks, and hands it to a background sender whose
 * completion is posted back to the message thread to unlock the page. One timer serves both
 * states: idle, it refreshes outputs, path and target from the system and the tree; busy, it
 * retries the opening and moves the progress bar. The layout depends on the busy state, the
 * recovery mode and whether a file has been sent, so a change to one of these has to be followed
 * by resized().
 */
#include "pages/legacy_sysex/legacy_os_upgrade_page.h"

#include <algorithm>
#include <cmath>

#include "base/file_name_kinds.h"
#include "base/log.h"
#include "device_link/midi_device_lists.h"
#include "pages/sysex_file_checks.h"
#include "state/identifiers.h"
#include "ui/embedded_typefaces.h"
#include "ui/icon_glyphs.h"
#include "ui/modal_prompts.h"
#include "ui/typeface_names.h"
#include "ui/unreadable_file_names.h"

namespace
{
// The height a row needs for a label's text on one line, at least the 12 pixels of the layout.
int legacyRowHeightFor (const juce::Label& label)
{
    // Rounded up, so a font height of 14.2 counts as 15 before the borders are added.
    return std::max (12, (int) std::ceil (label.getFont().getHeight()) + label.getBorderSize().getTopAndBottom());
}

int legacyTextWidthOf (const juce::Label& label)
{
    // Rounds up and adds 2 spare pixels, so that a label given exactly this width doesn't shorten
    // its text.
    return (int) std::ceil (label.getFont().getStringWidthFloat (label.getText())) + label.getBorderSize().getLeftAndRight() + 2;
}

const juce::Colour panelColour (0xff1e1e1e);
const juce::Colour lineColour (0xff646464);
const juce::Colour accentColour (0xffe0a172);

juce::Font face (const char* name, float height)
{
    return juce::Font (name, height, juce::Font::plain);
}

// Creates the child when it is missing, so the caller gets a valid tree that is part of the given
// one. The addition goes past any undo history.
juce::ValueTree childOf (juce::ValueTree& tree, const juce::Identifier& type)
{
    auto child = tree.getChildWithName (type);
    if (! child.isValid())
    {
        child = juce::ValueTree (type);
        tree.appendChild (child, nullptr);
    }
    return child;
}
} // namespace

// The three subtrees are taken from the member tree, not from the parameter, so tree has to stay
// declared before them in the class.
LegacyOSUpgradePage::LegacyOSUpgradePage (juce::ValueTree rootTree, SyxFileChecks fileChecks)
    : closeButton (juce::String::charToString (IconGlyphs::failed), getIconFontNorvane),
      tree (rootTree),
      legacySyx (childOf (tree, IDs::LEGACYSYX)),
      mainView (childOf (tree, IDs::MAINVIEW)),
      devices (childOf (tree, IDs::DEVICES)),
      checks (std::move (fileChecks))
{
    closeButton.setTooltip ("Click to close");
    closeButton.setColour (FontButton::glyphColourId, lineColour);
    closeButton.setColour (FontButton::glyphOnColourId, lineColour);
    closeButton.setColour (FontButton::backgroundColourId, panelColour);
    closeButton.setColour (FontButton::backgroundOnColourId, panelColour);

    for (auto* c : std::initializer_list<juce::Component*> { &outputSelector, &sendButton, &closeButton, &browseButton, &fileField, &title })
        addAndMakeVisible (c);
    // Added after the controls above, so when shown it lies over them, while the cancel button and
    // the progress bar, added later, stay in front of it.
    addChildComponent (overlay);
    addChildComponent (cancelButton);
    addAndMakeVisible (progressBar);

    fillOutputSelector();
    outputSelector.setSelectedId (1, juce::dontSendNotification);

    outputSelector.onChange = [this] { outputChanged(); };
    // Runs after the default selection of id 1, so that a target machine already in the tree wins
    // over the first output.
    selectTargetOutput();
    sendButton.onClick = [this] { send(); };
    closeButton.onClick = [this] { close(); };
    browseButton.onClick = [this] { browse(); };
    cancelButton.onClick = [this] {
        sender.cancel = true;
        cancelButton.setVisible (false);
        // While the output is still being waited for, no send task exists to report back, so the
        // page has to unlock itself here. Once the task runs, its completion does that through
        // sendFinished().
        if (openPending)
        {
            openPending = false;
            returnToIdle();
        }
    };

    for (auto* label : { &step2, &step3, &step1, &step4, &step5 })
    {
        label->setFont (face (TypefaceNames::text55, 14.0f));
        label->setJustificationType (juce::Justification::topLeft);
        addAndMakeVisible (label);
    }
    fileField.setReadOnly (true);
    fileField.setFont (face (TypefaceNames::text75, 16.0f));
    fileField.setText ("No file selected", false);
    fileField.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    // Comes after the placeholder text, so that a path already in the tree replaces it and sets
    // the wording of the steps.
    syncFileFromTree();
    title.setFont (face (TypefaceNames::text75, 20.0f));

    lastFileLabel.setFont (face (TypefaceNames::text75, 14.0f));
    noteLabel.setJustificationType (juce::Justification::centred);
    noteLabel.setColour (SmallLabel::textColourId, lineColour);
    addChildComponent (noteLabel);
    addChildComponent (lastSentLabel);
    addChildComponent (lastFileLabel);

    // These are styled here, but only the fifth step is added now; the others join the page in
    // recoveryModeAccepted(). Until then resized() gives the fifth step empty bounds.
    for (auto* label : { &recoveryStep3, &recoveryStep2, &recoveryStep4, &recoveryHeading, &recoveryStep5 })
    {
        label->setFont (face (TypefaceNames::text55, 14.0f));
        label->setJustificationType (juce::Justification::topLeft);
    }
    recoveryHeading.setColour (SmallLabel::textColourId, accentColour);
    addAndMakeVisible (recoveryStep5);
    startupMenuLink.setColour (juce::TextButton::textColourOffId, accentColour);
    addAndMakeVisible (startupMenuLink);
    startupMenuLink.onClick = [this] {
        addAndMakeVisible (recoveryPage);
        // recoveryPage gets its bounds from resized(), and only while it is visible, so the layout
        // has to run after it is shown.
        resized();
        recoveryPage.listeners.add (this);
    };

    updateSendButton();
    startTimer (idleIntervalMs);
}

LegacyOSUpgradePage::~LegacyOSUpgradePage()
{
    recoveryPage.listeners.remove (this);
    // The sender waits for its task when it goes; a completion posted by then finds no page.
    sender.cancel = true;
}

juce::ValueTree LegacyOSUpgradePage::deviceWithIndex (int deviceIndex) const
{
    // Gives an invalid tree when no device has this index, so callers check isValid() before using
    // it.
    return devices.getChildWithProperty (IDs::deviceIndex, deviceIndex);
}

//==============================================================================
void LegacyOSUpgradePage::fillOutputSelector()
{
    // An item's id is its index in outputs plus 1, since a combo box keeps 0 for no selection.
    // Nameless outputs get no item but keep their index: "A", "", "B" give the ids 1 and 3. Code
    // that turns an id back into an output relies on this.
    outputs = norvane::juce_tools::getAvailableMidiDevices<juce::MidiOutput>();
    for (int i = 0; i < outputs.size(); ++i)
        if (outputs[i].name.isNotEmpty())
            outputSelector.addItem (outputs[i].name, i + 1);
}

void LegacyOSUpgradePage::refreshOutputs()
{
    const auto shown = outputSelector.getText();
    // The change notice from this clear arrives after the reselection below has been made, so
    // outputChanged() reads the final text and stores the matching target even when the output
    // shown before has gone.
    outputSelector.clear (juce::sendNotificationAsync);
    fillOutputSelector();

    // Falls back to the first id when the output shown before is no longer there. The match is by
    // name, because ids shift as outputs come and go.
    auto id = 1;
    for (int i = 0; i < outputs.size(); ++i)
        if (outputs[i].name.isNotEmpty() && outputs[i].name == shown)
        {
            id = i + 1;
            break;
        }
    outputSelector.setSelectedId (id, juce::dontSendNotification);
    sendButton.setEnabled (! outputs.isEmpty() && outputSelector.getSelectedId() >= 1);
}

void LegacyOSUpgradePage::outputChanged()
{
    const auto device = devices.getChildWithProperty (IDs::midiOutputName, outputSelector.getText());
    // Stores 0 when no known device uses this output. selectTargetOutput() and sendOSUpgrade()
    // both take 0 as no target; a file can still be sent to such an output.
    legacySyx.setProperty (IDs::targetMachine, device.isValid() ? (int) device.getProperty (IDs::deviceIndex) : 0, nullptr);
}

// Moves the selector to the output of the target machine in the tree. Without a target, a known
// device or a listed output the selection stays as it is.
void LegacyOSUpgradePage::selectTargetOutput()
{
    const int target = legacySyx.getProperty (IDs::targetMachine, 0);
    if (target == 0)
        return;
    const auto device = deviceWithIndex (target);
    if (! device.isValid())
        return;

    const auto name = device.getProperty (IDs::midiOutputName).toString();
    if (outputSelector.getText() == name)
        return;
    const auto identifier = device.getProperty (IDs::midiOutputIdentifier).toString();
    // Both name and identifier have to match, since two outputs can have the same name. The
    // selection is silent because targetMachine already holds this device.
    for (int i = 0; i < outputs.size(); ++i)
        if (outputs[i].name == name && outputs[i].identifier == identifier)
            outputSelector.setSelectedId (i + 1, juce::dontSendNotification);
}

//==============================================================================
bool LegacyOSUpgradePage::canSend() const
{
    // Comparing the tree with the field keeps the placeholder text from counting as a file, and
    // refuses a path that the user can't see in the field.
    const auto path = legacySyx.getProperty (IDs::osPath).toString();
    return path.isNotEmpty() && path == fileField.getText();
}

void LegacyOSUpgradePage::updateSendButton()
{
    sendButton.setEnabled (canSend());
}

void LegacyOSUpgradePage::syncFileFromTree()
{
    const auto path = legacySyx.getProperty (IDs::osPath).toString();
    // The comparison matters on idle ticks: without it the file's head would be read again on each
    // one. An empty path in the tree leaves the field alone, and canSend() then refuses it.
    if (path.isNotEmpty() && path != fileField.getText())
    {
        fileField.setText (path, false);
        updateInstructions (path);
    }
}

void LegacyOSUpgradePage::updateInstructions (const juce::String& path)
{
    const auto os = checks.isOsSyxFile (path);
    // Only the header decides, and it is read without blocking: this runs on the message thread, and
    // the whole of a large image, or a FIFO named ".syx", held the window.
    const auto head = readSyxFileHead (path);
    // When no head can be read, steps 2 and 4 keep the wording they had.
    if (! head)
        return;
    const auto& data = *head;

    const auto notOs = "4. On your device, make sure the .syx file is received correctly.";
    // Either of these two device types selects the CONFIG MENU wording; other files get the GLOBAL
    // SETTINGS wording. In both cases step 4 speaks of an upgrade only for an OS file.
    if (checks.syxMatchesDeviceType (17, data) || checks.syxMatchesDeviceType (15, data))
    {
        step2.setText ("2. On your device, navigate to CONFIG MENU > DEVICE > USB MODE,\nand make sure that A+M is selected",
                       juce::dontSendNotification);
        step4.setText (os ? "4. On your device, navigate to CONFIG MENU > UPGRADE" : notOs, juce::dontSendNotification);
    }
    else
    {
        step2.setText ("2. On your device, navigate to GLOBAL SETTINGS > SYSTEM > USB CONFIG,\nand make sure that USB MIDI is selected",
                       juce::dontSendNotification);
        step4.setText (os ? "4. On your device, navigate to GLOBAL SETTINGS > SYSTEM > OS UPGRADE" : notOs, juce::dontSendNotification);
    }
}

void LegacyOSUpgradePage::chooseFile (const juce::String& path)
{
    // Field and tree are set together, so canSend() holds and the next syncFileFromTree() finds
    // nothing to do. The progress left from an earlier send is then cleared.
    fileField.setText (path, false);
    legacySyx.setProperty (IDs::osPath, path, nullptr);
    updateInstructions (path);
    progressBar.setProgress (0.0);
    progressBar.repaint();
}

//==============================================================================
void LegacyOSUpgradePage::browse()
{
    ModalPrompts::FileChoice choice;
    choice.kind = ModalPrompts::FileChoice::Kind::openFile;
    choice.title = "Select OS Syx";
    choice.initialLocation = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    choice.patterns = "*.syx";
    const auto files = ModalPrompts::chooseFiles (choice);
    // An empty result leaves the current file in place. After a choice, the send button follows on
    // the next idle tick.
    if (! files.isEmpty())
        chooseFile (files.getFirst().getFullPathName());
}

bool LegacyOSUpgradePage::isInterestedInFileDrag (const juce::StringArray& dragged)
{
    // Also remembers the first path, which paintOverChildren() draws while the drag is over the
    // page. One sysex file is accepted; two or more readable files are refused.
    const auto files = UnreadableFileNames::readable (dragged);
    if (! files.isEmpty())
        draggedPath = files[0];
    return files.size() == 1 && ferrin::file_kinds::isSysexFile (files[0]);
}

void LegacyOSUpgradePage::fileDragEnter (const juce::StringArray&, int, int)
{
    dragging = true;
    repaint();
    updateSendButton();
}

void LegacyOSUpgradePage::fileDragMove (const juce::StringArray&, int, int) {}

void LegacyOSUpgradePage::fileDragExit (const juce::StringArray&)
{
    dragging = false;
    draggedPath = {};
    repaint();
    updateSendButton();
}

void LegacyOSUpgradePage::filesDropped (const juce::StringArray& dropped, int, int)
{
    dragging = false;
    repaint();
    const auto files = UnreadableFileNames::takeReadable (dropped);
    // A drop without a readable name keeps the file chosen before.
    if (files.isEmpty())
        return;
    chooseFile (files[0]);
    updateSendButton();
}

void LegacyOSUpgradePage::send()
{
    if (! canSend())
        return;

    // Copied, because the output may open many ticks later and sendFinished() names the file after
    // the send, when the field may show another path.
    sendingFile = fileField.getText();
    sendOSUpgrade();
    // Asked again because sendOSUpgrade() may already have failed to open the output and gone back
    // to idle; the cancel button then has to stay hidden.
    if (busy)
        cancelButton.setVisible (true);
    resized();
}

void LegacyOSUpgradePage::close()
{
    // Read first, because the next line overwrites it. With a previousPage of 2, previousPage
    // becomes 5 and page becomes 2. page is written last, so whoever reacts to it already finds
    // the new previousPage.
    const int previous = mainView.getProperty (IDs::previousPage, 0);
    mainView.setProperty (IDs::previousPage, 5, nullptr);
    mainView.setProperty (IDs::page, previous, nullptr);

    progressBar.setProgress (0.0);
    for (auto* label : { &recoveryStep3, &recoveryHeading, &recoveryStep2, &recoveryStep4 })
        removeChildComponent (label);
    if (recoveryPage.isVisible())
    {
        removeChildComponent (&recoveryPage);
        recoveryPage.listeners.remove (this);
    }
    // Puts the normal mode back before the layout runs, so the page doesn't open in recovery mode
    // the next time.
    recoveryMode = false;
    step3.setVisible (true);
    resized();

    // The page is only taken out of its parent here, not deleted.
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}

void LegacyOSUpgradePage::recoveryModeDeclined()
{
    // Hidden before resized(), which sizes the recovery page by its visibility.
    recoveryPage.setVisible (false);
    recoveryMode = false;
    removeChildComponent (&recoveryPage);
    recoveryPage.listeners.remove (this);
    resized();
}

void LegacyOSUpgradePage::recoveryModeAccepted()
{
    recoveryMode = true;
    removeChildComponent (&recoveryPage);
    recoveryPage.setVisible (false);
    recoveryPage.listeners.remove (this);
    // Hidden by hand, because the recovery branch of resized() empties the bounds of steps 2, 4
    // and 5 but not of this one. close() shows it again.
    step3.setVisible (false);
    for (auto* label : { &recoveryStep3, &recoveryHeading, &recoveryStep2, &recoveryStep4 })
        addAndMakeVisible (label);
    resized();
}

void LegacyOSUpgradePage::timerCallback()
{
    if (busy)
    {
        if (openPending)
            tryToOpenAndSend();
        progressBar.setProgress (sender.progress);
        progressBar.repaint();
        // Leaves early so that the output list, the selector and the target stay untouched during
        // a send.
        return;
    }

    // An open popup offers ids made from the present outputs list; a rebuild meanwhile could make
    // the chosen id point at another output.
    if (! outputSelector.isPopupActive())
        refreshOutputs();
    syncFileFromTree();
    selectTargetOutput();
    updateSendButton();
}

//==============================================================================
void LegacyOSUpgradePage::sendOSUpgrade()
{
    // Returns before the controls are locked, so busy stays false while an earlier task is still
    // at work.
    if (sender.sending)
        return;

    startTimer (busyIntervalMs);
    setControlsEnabled (false);

    // Zero means a single attempt, since the millisecond counter is never below it. A wait is
    // granted only when a device has just been removed to free its ports.
    openDeadline = 0;
    const auto path = fileField.getText();
    const int target = legacySyx.getProperty (IDs::targetMachine, 0);
    // The device is detached only for an OS file with a known target. Other files leave the device
    // list as it is.
    if (checks.isOsSyxFile (path) && target != 0)
    {
        const auto device = deviceWithIndex (target);
        if (device.isValid())
        {
            // The registry retires the device, and frees its ports, after this returns.
            devices.removeChild (device, nullptr);
            openDeadline = juce::Time::getMillisecondCounter() + portReleaseWaitMs;
        }
    }

    const auto index = outputSelector.getSelectedId() - 1;
    // Turns the id back into an index. With nothing selected the id is 0 and the index -1, which
    // the range check turns into an empty identifier. The identifier is kept because later ticks
    // may need it for another try.
    pendingOutput = juce::isPositiveAndBelow (index, outputs.size()) ? outputs[index].identifier : juce::String();
    openPending = true;
    tryToOpenAndSend();
    repaint();
}

// First called by sendOSUpgrade(), then by the busy timer for as long as openPending is set. Each
// call ends in one of three ways: wait for the next tick, give up and unlock the page, or hand the
// output to the sender.
void LegacyOSUpgradePage::tryToOpenAndSend()
{
    juce::String failure;
    auto output = openMidiSyxSender (pendingOutput, failure);
    if (output == nullptr)
    {
        if (juce::Time::getMillisecondCounter() < openDeadline)
            return; // the next tick tries again

        openPending = false;
        logMidiOutputFailure (failure);
        returnToIdle();
        return;
    }

    // Cleared before the task starts, so the timer doesn't open a second output and a cancel
    // leaves the unlocking to the completion.
    openPending = false;
    sender.sendAsync (
        std::move (output), sendingFile.toStdString(),
        [safe = juce::Component::SafePointer<LegacyOSUpgradePage> (this)] (bool wholeFileSent) {
            // The completion moves to the message thread before it touches the page, and the safe
            // pointer is empty if the page has been deleted by then.
            juce::MessageManager::callAsync ([safe, wholeFileSent] {
                if (auto* page = safe.getComponent())
                    page->sendFinished (wholeFileSent);
            });
        },
        recoveryMode);
}

void LegacyOSUpgradePage::sendFinished (bool wholeFileSent)
{
    // A cancelled or broken-off send leaves the last file's name as it was. hasSent has to be set
    // before returnToIdle(), which shows and lays out the last-sent row by it.
    if (wholeFileSent)
    {
        hasSent = true;
        lastFileLabel.setText (juce::File (sendingFile).getFileName(), juce::dontSendNotification);
    }
    returnToIdle();
}

void LegacyOSUpgradePage::returnToIdle()
{
    // Comes first because it clears busy, which resized() reads below.
    setControlsEnabled (true);
    startTimer (idleIntervalMs);
    progressBar.setProgress (sender.progress);
    progressBar.repaint();
    resized();
}

void LegacyOSUpgradePage::setControlsEnabled (bool enabled)
{
    // Follows the controls' state exactly, and the close button is among them, so the page can't
    // be closed by it during a send.
    busy = ! enabled;
    overlay.setVisible (busy);
    for (auto* c : std::initializer_list<juce::Component*> { &closeButton, &sendButton, &browseButton, &outputSelector })
        c->setEnabled (enabled);
    cancelButton.setEnabled (busy);
    cancelButton.setVisible (busy);
    // The last-sent row needs a completed send and an idle page, the same condition that resized()
    // and paint() use.
    for (auto* label : { &noteLabel, &lastSentLabel, &lastFileLabel })
        label->setVisible (hasSent && enabled);
}

//==============================================================================
void LegacyOSUpgradePage::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto innerHeight = std::max (0, h - 32);
    overlay.setBounds (0, 32, w, innerHeight);
    // The content is 512 by 464, centred below the top 32 pixels. In a 1000 by 800 page without a
    // shift, x1 is 244 and y1 is 152. The panel that paint() draws then starts at 208, 144 and
    // ends at 792 on the right, so the close button at 755, 146 sits just inside its top right
    // corner.
    const auto x1 = (w - 512) / 2;
    const auto y1 = (innerHeight - 464) / 2 + panelShift();

    title.setBounds (x1, y1 + 32, 400, 40);
    closeButton.setBounds (x1 + 511, y1 - 6, 36, 36);
    recoveryPage.setBounds (recoveryPage.isVisible() ? juce::Rectangle<int> (x1, y1 + 32, 512, 464) : juce::Rectangle<int>());

    juce::Rectangle<int> area (x1, y1 + 72, 512, 424);
    const auto fileRow = [this] (juce::Rectangle<int> row) {
        // The field is 408 wide and ends at 416 in the row. The frame from paint() adds 8 more, to
        // 424, and the button starts at 428, which leaves a gap of 4.
        fileField.setBounds (row.getX() + 8, row.getCentreY() - 10, 512 - 88 - 16, 20);
        browseButton.setBounds (row.getRight() - 88 + 4, row.getY() + 5, 84, 32);
    };
    const auto buttonRow = [this] (juce::Rectangle<int> row) {
        const auto buttons = row.withSizeKeepingCentre (100, 24);
        // Both buttons have the same place; the cancel button was added later and covers the
        // disabled send button during a send.
        sendButton.setBounds (buttons);
        cancelButton.setBounds (buttons);
    };

    if (! recoveryMode)
    {
        area.removeFromTop (24);
        auto row = area.removeFromTop (28);
        // The link takes the room its text needs, the step-1 label keeping at least its own; in a
        // row too narrow for both the link is shortened and its tooltip has the whole text.
        const auto linkWidth = juce::Font().getStringWidth (startupMenuLink.getButtonText()) + 4;
        // In the 512 wide row, a link of 150 leaves 362, so the label is capped at 318. A link of
        // 300 leaves 212; if the label's text needs 280 it gets 280, and the link is cut to 232
        // and gets its tooltip.
        const auto step1Width = std::max (legacyTextWidthOf (step1), std::min (318, row.getWidth() - linkWidth));
        step1.setBounds (row.removeFromLeft (std::min (row.getWidth(), step1Width)));
        startupMenuLink.setBounds (row.withHeight (16));
        startupMenuLink.setVisible (true);
        startupMenuLink.setTooltip (row.getWidth() < linkWidth ? startupMenuLink.getButtonText() : juce::String());
        fileRow (area.removeFromTop (40));
        area.removeFromTop (16);
        step2.setBounds (area.removeFromTop (48));
        step3.setBounds (area.removeFromTop (28));
        outputSelector.setBounds (area.removeFromTop (40).withSizeKeepingCentre (512, 32));
        area.removeFromTop (8);
        step4.setBounds (area.removeFromTop (32));
        step5.setBounds (area.removeFromTop (32));
        recoveryStep5.setBounds ({});
        area.removeFromTop (4);
        buttonRow (area.removeFromTop (32));
        for (auto* label : { &recoveryHeading, &recoveryStep2, &recoveryStep3, &recoveryStep4 })
            label->setBounds ({});
    }
    else
    {
        // The rows down to here and step 1 add up to 52 pixels in both modes (24 + 28, or 12 + 12
        // + 28), so the file row doesn't move when the mode changes.
        recoveryHeading.setBounds (area.removeFromTop (12).translated (0, -6));
        area.removeFromTop (12);
        step1.setBounds (area.removeFromTop (28));
        // Hidden, not only sized to nothing, or Tab would reach the link and Return follow it.
        startupMenuLink.setBounds ({});
        startupMenuLink.setVisible (false);
        fileRow (area.removeFromTop (40));
        area.removeFromTop (16);
        recoveryStep2.setBounds (area.removeFromTop (48).translated (0, -6));
        recoveryStep3.setBounds (area.removeFromTop (48).translated (0, -6));
        recoveryStep4.setBounds (area.removeFromTop (28));
        outputSelector.setBounds (area.removeFromTop (40).withSizeKeepingCentre (512, 32));
        area.removeFromTop (8);
        recoveryStep5.setBounds (area.removeFromTop (32));
        for (auto* label : { &step2, &step4, &step5 })
            label->setBounds ({});
        area.removeFromTop (32);
        buttonRow (area.removeFromTop (32));
    }

    const auto x = area.getX();
    const auto y = area.getY();
    const auto rw = area.getWidth();
    const auto rh = area.getHeight();
    // Of the 424 pixels the normal rows use 332 and the recovery rows 376, which leaves 92 or 48.
    // Less the 16 pixel margins, rest is 60 or 16 high.
    const juce::Rectangle<int> rest (x, y + 16, rw, std::max (0, rh - 32));
    if (hasSent && ! busy)
    {
        // Rows as high as their text, or its descenders are cut.
        noteLabel.setBounds (rest.withTop (std::max (rest.getY(), rest.getBottom() - legacyRowHeightFor (noteLabel))));
        const auto lastSentHeight = std::max (legacyRowHeightFor (lastSentLabel), legacyRowHeightFor (lastFileLabel));
        lastSentLabel.setBounds (x, y + 16, 64, lastSentHeight);
        // The name takes what remains between the 64 pixel label and the 80 pixel progress bar:
        // 368 of the 512.
        lastFileLabel.setBounds (x + 64, y + 16, std::max (0, rw - 144), lastSentHeight);
        progressBar.setBounds (x + rw - 80, y + 12, 80, 20);
    }
    else
    {
        for (auto* label : { &noteLabel, &lastSentLabel, &lastFileLabel })
            label->setBounds ({});
        // Before the first completed send, and during each send, the progress bar has the whole
        // remaining area.
        progressBar.setBounds (rest);
    }
}

int LegacyOSUpgradePage::panelShift() const
{
    // Centred in a low window the panel would cover the window's footer: it moves up, as far as
    // the page's top edge.
    const auto centredTop = (std::max (0, getHeight() - 32) - 544) / 2 + 32;
    const auto bottomLimit = getHeight() - footerKeptClear;
    // In a page 600 high the centred top is 44 and the bottom 576. Were footerKeptClear 50, the
    // limit would be 550 and the shift -26. The shift is never positive, and never more than the
    // space above the panel; when the centred top is already negative it is 0.
    return std::clamp (bottomLimit - (centredTop + 532), -std::max (0, centredTop), 0);
}

void LegacyOSUpgradePage::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto innerHeight = std::max (0, getHeight() - 32);
    g.fillAll (juce::Colour (0x33000000));

    // This repeats the centring sum of panelShift() and lies 8 pixels above y1 of resized(), so a
    // change to the panel's size has to be made in all three.
    const juce::Rectangle<int> panel ((w - 584) / 2, (innerHeight - 544) / 2 + 32 + panelShift(), 584, 532);
    g.setColour (panelColour);
    g.fillRect (panel);
    g.setColour (lineColour);
    g.drawRect (panel, 1);

    const auto field = fileField.getBounds();
    // Widens the 20 pixel field to a frame 32 high, whose top and bottom line up with the browse
    // button.
    g.drawRect (field.withLeft (field.getX() - 8).withTop (field.getY() - 5).withRight (field.getRight() + 8).withBottom (field.getBottom() + 7),
                1);

    if (hasSent && ! busy)
    {
        const auto note = noteLabel.getBounds();
        g.fillRect (note.getX(), note.getY() - 20, note.getWidth(), 2);
    }
}

// Drawn over the children because the text field would hide it in paint(). The field keeps its own
// text until the drop.
void LegacyOSUpgradePage::paintOverChildren (juce::Graphics& g)
{
    if (! dragging)
        return;

    const auto field = fileField.getBounds();
    // One pixel inside the frame from paint(), so the frame stays visible around the preview. The
    // opaque fill hides the field's text before the faint tint goes on top.
    const auto cover = field.withLeft (field.getX() - 7).withTop (field.getY() - 4).withRight (field.getRight() + 7).withBottom (field.getBottom() + 6);
    g.setColour (panelColour);
    g.fillRect (cover);
    g.setColour (juce::Colour (0x0df0f0f0));
    g.fillRect (cover);

    g.setColour (juce::Colour (0xfff0f0f0));
    g.setFont (face (TypefaceNames::text75, 16.0f));
    g.drawText (draggedPath, field.translated (0, 1), juce::Justification::centredLeft, true);
}
