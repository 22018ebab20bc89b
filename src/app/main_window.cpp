/*
 * Wraps the page viewer in a desktop window whose bounds last from one run to the next through the
 * user settings. The constructor works in a fixed order: scale, content, size limits, stored
 * bounds, and only then visibility, since each step builds on units or sizes settled before it.
 * The destructor writes the bounds back in the same units before it takes the content down. Menu
 * entries are built by hand, while questions about commands are answered from one table.
 */
#include "app/main_window.h"

#include "app/desktop_scale.h"
#include "services/global_preferences.h"

namespace
{
const juce::String widthKey { "WindowWidth" };
const juce::String heightKey { "WindowHeight" };
const juce::String xKey { "WindowX" };
const juce::String yKey { "WindowY" };

// The fallback serves only when the key is missing; stored text that holds no number reads as 0.
int readInt (juce::PropertySet& settings, const juce::String& key, const char* fallback)
{
    return settings.getValue (key, fallback).getIntValue();
}

struct CommandRow
{
    juce::CommandID id;
    const char* shortName;
    const char* description;
    const char* category;
    // 0 means no default key: getCommandInfo then registers none.
    int keyCode;
    juce::ModifierKeys::Flags modifiers;
};

// getAllCommands lists all but the last row.
const CommandRow commandTable[] {
    { MainWindow::rename, "Rename", "Rename selected file", "General", 'R', juce::ModifierKeys::ctrlModifier },
    { MainWindow::createFolder, "Create Folder", "Create new folder", "General", 'N', juce::ModifierKeys::ctrlModifier },
    { MainWindow::copy, "Copy", "Add selected files to clipboard", "General", 'C', juce::ModifierKeys::ctrlModifier },
    { MainWindow::cut, "Cut", "Saves a copy of the current graph to a file", "General", 'X', juce::ModifierKeys::ctrlModifier },
    { MainWindow::paste, "Paste", "Paste files from pasteboard", "General", 'V', juce::ModifierKeys::ctrlModifier },
    { MainWindow::remove, "Remove", "Remove selected file", "Exploring", juce::KeyPress::deleteKey, juce::ModifierKeys::noModifiers },
    { MainWindow::refresh, "Refresh", "Refresh file list", "Exploring", juce::KeyPress::F5Key, juce::ModifierKeys::noModifiers },
    { MainWindow::about, "About...", "", "General", 0, juce::ModifierKeys::noModifiers },
    { MainWindow::selectMachine, "Select Machine", "Select a machine", "Exploring", 0, juce::ModifierKeys::noModifiers },
};
} // namespace

MainWindow::MainWindow (const juce::String& name, FerrinApiIfc& api, DevicePoller& poller, ListingCache& listingCache,
                        juce::ApplicationProperties& userSettings, juce::ValueTree tree, juce::AudioDeviceManager& audio,
                        GlobalPreferences& preferences, std::unique_ptr<MainPageFactory> factory)
    : juce::DocumentWindow (name, juce::Colour (0xff000000), juce::DocumentWindow::allButtons, true),
      settings (userSettings),
      audioDeviceManager (audio),
      xftDpi (DesktopScale::readXftDpi())
{
    // Before any size is worked out: the sizes are in the scaled units.
    if (xftDpi.has_value())
        DesktopScale::follow (*this, *xftDpi);
    setUsingNativeTitleBar (true);
    // Focused itself, the window would swallow Tab and Return: it hands the focus to its content,
    // which gives it to the page in view.
    setWantsKeyboardFocus (false);

    // The window owns the viewer from setContentOwned on, so this plain pointer is good only until
    // clearContentComponent. Fitting the window to the content here is provisional, as setBounds
    // below replaces that size.
    viewer = new MainPageViewer (tree, api, poller, listingCache, settings, preferences.getOSUpgradeNeedsConfirm(), std::move (factory));
    setContentOwned (viewer, true);

    setResizable (true, true);
    setResizeLimits (minimumSize, minimumSize, maximumSize, maximumSize);

    auto& stored = *settings.getUserSettings();
    // With nothing stored both coordinates are -1, which asks for a centred window.
    const auto x = readInt (stored, xKey, "-1");
    const auto y = readInt (stored, yKey, "-1");
    const auto width = readInt (stored, widthKey, "840");
    const auto height = readInt (stored, heightKey, "600");

    // The screen the window opens on: the main one when it is centred, else the one it overlaps most
    // (or is nearest to). Its frame is outside its bounds.
    juce::Rectangle<int> usable;
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // This test has to agree with the one in openingBounds, or the size would be fitted to one
    // screen and the position taken from another. The jmax calls keep the rectangle from being
    // empty when a stored size is 0 or less.
    const auto* display = (x < 0 && y < 0) ? displays.getPrimaryDisplay() : displays.getDisplayForRect ({ x, y, juce::jmax (1, width), juce::jmax (1, height) });
    if (display != nullptr)
    {
        usable = display->userArea;
        // Known only once the window manager has told it; until then the frame is taken as none.
        if (const auto frame = getPeer() != nullptr ? getPeer()->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize())
            usable = frame->subtractedFrom (usable);
    }

    // A screen smaller than the limits lowers them, or the window manager would push the window off it.
    if (! usable.isEmpty())
        setResizeLimits (juce::jmin (minimumSize, usable.getWidth()), juce::jmin (minimumSize, usable.getHeight()), maximumSize, maximumSize);
    // Placed directly, bypassing its constrainer (no window manager under a virtual display applies
    // the limits either): the size is brought within them here.
    setBounds (openingBounds (x, y, width, height, usable));

    // Shown only once the bounds are final, so that the window does not appear at one place and
    // jump to another.
    setVisible (true);
    toFront (true);
    startTimer (bringToFrontDelayMs);
}

// Example: a position of -1, -1 and a size of 840 by 600 that the limits let through, on a usable
// area of 1920 by 1040 at the origin, gives x = 960 - 420 = 540 and y = 520 - 300 = 220.
juce::Rectangle<int> MainWindow::openingBounds (int x, int y, int width, int height, juce::Rectangle<int> usableArea)
{
    width = juce::jlimit (minimumSize, maximumSize, width);
    height = juce::jlimit (minimumSize, maximumSize, height);
    if (! usableArea.isEmpty())
    {
        // Applied after the limits, so a small screen wins over minimumSize, in step with the
        // limits the constructor lowers.
        width = juce::jmin (width, usableArea.getWidth());
        height = juce::jmin (height, usableArea.getHeight());
    }
    // One coordinate of 0 or more is enough to keep the position: -5, 40 stays as it is.
    if (x >= 0 || y >= 0)
        return { x, y, width, height };
    // Centred as centreWithSize does.
    return { usableArea.getCentreX() - width / 2, usableArea.getCentreY() - height / 2, width, height };
}

MainWindow::~MainWindow()
{
    stopTimer();
    // Read while the window still has its final bounds; without a settings file nothing is kept.
    if (auto* stored = settings.getUserSettings())
    {
        stored->setValue (widthKey, getWidth());
        stored->setValue (heightKey, getHeight());
        stored->setValue (xKey, getX());
        stored->setValue (yKey, getY());
    }
    setMenuBar (nullptr);
    // Deletes the viewer now, while the members of this class still exist, instead of leaving it
    // to the base class destructor.
    clearContentComponent();
}

// Runs once per start of the timer: it raises the window a second time after the delay and stops
// itself.
void MainWindow::timerCallback()
{
    toFront (true);
    stopTimer();
}

void MainWindow::moved()
{
    juce::DocumentWindow::moved();
    // Moves made while hidden, such as the constructor's own placement, are left out; without a
    // DPI reading the scale is never touched.
    if (xftDpi.has_value() && isShowing())
        DesktopScale::follow (*this, *xftDpi);
}

void MainWindow::closeButtonPressed()
{
    // The application decides what a close request leads to; the window does not delete itself
    // here.
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

juce::StringArray MainWindow::getMenuBarNames()
{
    return { "File", "Help" };
}

// Index 0 is "File" and everything else "Help", so the order must match getMenuBarNames.
juce::PopupMenu MainWindow::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    juce::PopupMenu menu;
    if (topLevelMenuIndex == 0)
        menu.addItem (juce::StandardApplicationCommandIDs::quit, "Quit", true, false);
    else
        menu.addItem (about, "About..", true, false);
    return menu;
}

void MainWindow::menuItemSelected (int menuItemID, int)
{
    if (menuItemID == juce::StandardApplicationCommandIDs::quit)
    {
        setMenuBar (nullptr);
        // Stops the message loop directly, whereas the close button goes through
        // systemRequestedQuit.
        juce::JUCEApplicationBase::quit();
    }
    else if (menuItemID == refresh)
    {
        showAudioSettings();
    }
}

void MainWindow::showAudioSettings()
{
    auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (audioDeviceManager, 0, 256, 0, 256, true, true, true, false);
    // The dialog takes its size from its content, so the selector needs one before launch.
    selector->setSize (640, 400);

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (selector.release());
    options.dialogTitle = "Audio Settings";
    options.componentToCentreAround = this;
    options.dialogBackgroundColour = getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    // Blocks in a nested message loop until the dialog is closed; the dialog owns the selector by
    // then.
    options.runModal();
}

juce::ApplicationCommandTarget* MainWindow::getNextCommandTarget()
{
    return findFirstTargetParentComponent();
}

void MainWindow::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    for (const auto& row : commandTable)
        if (row.id != selectMachine)
            commands.add (row.id);
}

// An id without a row leaves the result as it came in. selectMachine is still described here,
// although getAllCommands leaves it out.
void MainWindow::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    for (const auto& row : commandTable)
    {
        if (row.id != commandID)
            continue;
        // Flags of 0 mark the command as enabled and not ticked.
        result.setInfo (row.shortName, row.description, row.category, 0);
        if (row.keyCode != 0)
            result.addDefaultKeypress (row.keyCode, row.modifiers);
    }
}

bool MainWindow::perform (const InvocationInfo&)
{
    return false;
}
