#pragma once

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/widgets/action_button.h"
#include "ui/widgets/svg_icon.h"

// One remembered device in the "Available Devices" list: its picture, its name and a "Connect"
// prompt in a box that connects it when clicked, a "Forget" button beside the box that removes the
// entry, and an OS file dropped onto the row connects the device and hands it the file.
class PreviousConnectionComponent : public juce::Component,
                                    public juce::ValueTree::Listener,
                                    public juce::AsyncUpdater,
                                    public juce::FileDragAndDropTarget
{
public:
    class ForgetButton : public ActionButton
    {
    public:
        ForgetButton();

    protected:
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };

    // Shown while an accepted file is dragged over the row.
    class OSUpgradeDropOverlay : public juce::Component
    {
    public:
        void paint (juce::Graphics&) override;
    };

    PreviousConnectionComponent (juce::ValueTree connection, juce::ValueTree devices);
    ~PreviousConnectionComponent() override;

    // Re-binds the row to another entry (the list box reuses rows).
    void setConnection (int row, juce::ValueTree newConnection);
    // The row the arrow keys are on is lit as the pointer lights it.
    void setChosenByKeys (bool chosen);
    const juce::ValueTree& getConnection() const noexcept { return connection; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void handleAsyncUpdate() override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    ForgetButton& getForgetButton() noexcept { return forgetButton; }
    OSUpgradeDropOverlay& getDropOverlay() noexcept { return dropOverlay; }
    SvgIcon& getDevicePicture() noexcept { return *devicePicture; }
    // The clickable box, in row coordinates.
    juce::Rectangle<int> getBoxBounds() const;

private:
    void makeDevicePicture();
    bool isInsideBox (juce::Point<int> position) const;

    ForgetButton forgetButton;
    juce::ValueTree connection;
    juce::ValueTree devices;
    std::unique_ptr<SvgIcon> devicePicture;
    // The product type the picture shows: an entry made before the device answered has none yet.
    int pictureProductType = 0;
    OSUpgradeDropOverlay dropOverlay;
    juce::Point<int> lastPointer;
    bool chosenByKeys = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreviousConnectionComponent)
};
