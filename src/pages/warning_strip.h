#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/widgets/small_label.h"

class UpdateChecker;

// The white rounded "Download Firmware" button of the warning strip.
class DownloadFirmwareButton : public juce::Button
{
public:
    DownloadFirmwareButton() : juce::Button ("Download Firmware") { setButtonText ("Download Firmware"); }

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DownloadFirmwareButton)
};

// The red strip over the device view that warns of device firmware with the old read methods and
// offers the firmware's web page. The device view decides when it shows and sets its message and
// product type. Message thread only.
class WarningStrip : public juce::Component
{
public:
    explicit WarningStrip (UpdateChecker& updateChecker);

    void paint (juce::Graphics&) override;
    void resized() override;

    void setProductType (int type) noexcept { productType = type; }
    int getProductType() const noexcept { return productType; }

    SmallLabel& getMessageLabel() noexcept { return message; }
    SmallLabel& getGlyphLabel() noexcept { return glyph; }
    DownloadFirmwareButton& getDownloadButton() noexcept { return download; }

    // Opens a web link; the no-shell launcher unless a test puts a stand-in here.
    std::function<bool (const juce::String& link)> openLink;

private:
    void openFirmwarePage();

    SmallLabel message;
    DownloadFirmwareButton download;
    SmallLabel glyph;
    int productType = 0;
    UpdateChecker& updateChecker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WarningStrip)
};
