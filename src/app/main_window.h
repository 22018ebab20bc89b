#pragma once

#include <optional>

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/main_page_viewer.h"

class GlobalPreferences;

// The application's one window: shows the main page viewer, keeps its geometry in the user settings,
// comes to the front once more shortly after it appeared, and is the drag-and-drop container of every
// drag inside it. Its menu model and command table are attached to nothing.
class MainWindow : public juce::DocumentWindow,
                   public juce::MenuBarModel,
                   public juce::ApplicationCommandTarget,
                   public juce::DragAndDropContainer,
                   private juce::Timer
{
public:
    static constexpr int minimumSize = 660;
    static constexpr int maximumSize = 8000;
    static constexpr int bringToFrontDelayMs = 250;

// The command names are the menu's own; <cstdio> has a rename and a remove too.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
    enum CommandIDs
    {
        rename = 0x30500,
        createFolder = 0x30510,
        copy = 0x30520,
        cut = 0x30530,
        paste = 0x30540,
        remove = 0x30550,
        refresh = 0x30560,
        about = 0x30300,
        selectMachine = 0x30700
    };
#pragma GCC diagnostic pop

    MainWindow (const juce::String& name, FerrinApiIfc& api, DevicePoller& poller, ListingCache& listingCache,
                juce::ApplicationProperties& settings, juce::ValueTree tree, juce::AudioDeviceManager& audioDeviceManager,
                GlobalPreferences& preferences, std::unique_ptr<MainPageFactory> factory = std::make_unique<ApplicationPageFactory>());
    ~MainWindow() override;

    void closeButtonPressed() override;
    // On a screen of another scale the window takes the desktop's scale again (desktop_scale.h).
    void moved() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    MainPageViewer& getViewer() { return *viewer; }

    // The bounds the window opens with, from the stored (or default) geometry: the size within the
    // size limits and then within the usable area of its screen (when known), at the stored place,
    // or centred on that area when both coordinates are negative. A position off every screen is
    // kept.
    static juce::Rectangle<int> openingBounds (int x, int y, int width, int height, juce::Rectangle<int> usableArea);

private:
    void timerCallback() override;
    void showAudioSettings();

    juce::ApplicationProperties& settings;
    juce::AudioDeviceManager& audioDeviceManager;
    // The desktop's Xft.dpi as the window opened; the window follows the framework's scale without it.
    const std::optional<double> xftDpi;
    MainPageViewer* viewer = nullptr; // owned as the content component

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
