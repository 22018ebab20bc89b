// The custom combo box: closed in its states and hues, and open with custom rows.
#include "gallery_pages.h"
#include "gallery_sheet.h"

#include "ui/hue_palette.h"
#include "ui/typeface_names.h"
#include "ui/widgets/custom_combo_box.h"

namespace
{
// A popup row of a connected device: its name, and its port as the detail text.
class DeviceRow : public juce::CustomComboBoxComponent
{
public:
    DeviceRow (juce::String deviceName, juce::String portName) : name (std::move (deviceName)), port (std::move (portName)) {}

    juce::String getText() override { return name; }
    juce::String getDetailText() override { return port; }
    // Every device row asks for the same size, 240 by 30, whatever the length of its texts.
    void getIdealSize (int& w, int& h) override { w = 240, h = 30; }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (isItemHighlighted() ? 0xff3a3a3a : 0xff262626));

        // The selected row gets a bar 3 pixels wide at its left edge, in the bright shade of hue
        // 6, which is also the hue openPopup gives its box.
        if (selected)
        {
            g.setColour (juce::Colour (huePaletteFor (*this, 6).bright));
            g.fillRect (0, 0, 3, getHeight());
        }

        // The inset of 10 on each side keeps the texts clear of that bar. Name and port are drawn
        // into the same area, one from its left end and one from its right.
        auto area = getLocalBounds().reduced (10, 0);
        g.setColour (juce::Colour (0xfff0f0f0));
        g.setFont (juce::Font (TypefaceNames::text75, 13.0f, juce::Font::plain));
        g.drawText (name, area, juce::Justification::centredLeft, true);
        g.setColour (juce::Colour (0xff909090));
        g.setFont (juce::Font (TypefaceNames::text55, 11.0f, juce::Font::plain));
        g.drawText (port, area, juce::Justification::centredRight, true);
    }

private:
    juce::String name, port;
};

// The setups choose a state by these ids: 1 and 2 are rows with a detail text, 3 is a plain text
// item below the separator. Renumbering them means changing each setSelectedId call on this page.
void addDevices (juce::CustomComboBox& box)
{
    box.addCustomItem (1, std::make_unique<DeviceRow> ("Drum machine", "USB port 1"), "Drum machine");
    box.addCustomItem (2, std::make_unique<DeviceRow> ("Sampler", "USB port 2"), "Sampler");
    box.addSeparator();
    box.addItem ("Samples", 3);
}

// Paints a box that is never put in a window. Only the width and height of the rectangle count;
// its position is ignored.
juce::Image closedBox (std::function<void (juce::CustomComboBox&)> setUp, juce::Rectangle<int> size)
{
    juce::CustomComboBox box;
    box.setSize (size.getWidth(), size.getHeight());
    setUp (box);
    // The last argument clears the image to transparent, so pixels the box leaves unpainted let
    // the page show through.
    juce::Image image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
    juce::Graphics g (image);
    box.paintEntireComponent (g, false);
    return image;
}

// Opens the popup of a box in a window, pumps until it painted, and snapshots box and menu.
juce::Image openPopup()
{
    // The host is declared before the box, so the box is destroyed first and takes itself out of a
    // parent that still exists.
    juce::Component host;
    juce::CustomComboBox box;
    box.setHue (6);
    addDevices (box);
    box.setSelectedId (2, juce::dontSendNotification);
    host.addAndMakeVisible (box);
    box.setBounds (0, 0, 260, 24);
    host.setSize (260, 24);
    // The host needs a real window, since the offset between menu and box is worked out below from
    // their screen positions.
    host.addToDesktop (0);
    host.setTopLeftPosition ({ 100, 100 });
    host.setVisible (true);

    box.showPopupIfNotActive();
    auto* manager = juce::ModalComponentManager::getInstance();

    // The menu counts as open once a modal component exists. Each pass runs the message loop for
    // 20 ms, so the wait ends after 250 x 20 ms = 5 s at the latest.
    for (int i = 0; i < 250 && manager->getNumModalComponents() == 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    juce::Image result;

    // After a time-out there is no modal component, and the image returned stays invalid.
    // comboBoxPage checks for that before drawing.
    if (auto* menu = manager->getModalComponent (0))
    {
        const auto menuImage = menu->createComponentSnapshot (menu->getLocalBounds());
        const auto offset = menu->getScreenPosition() - box.getScreenPosition();
        // The union covers box and menu wherever the menu opened. With a menu 260 x 100 right
        // below the 24 high box, the offset is (0, 24) and the bounds are 260 x 124. Had it opened
        // above, at (0, -100), the bounds would start at y = -100.
        const auto bounds = box.getLocalBounds().getUnion (menuImage.getBounds() + offset);
        result = juce::Image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
        juce::Graphics g (result);
        // Moves the top left of the union to the image's origin, so a menu above the box, at a
        // negative y, still lands inside the image. Both are then drawn in the box's own
        // coordinates.
        g.setOrigin (-bounds.getPosition());
        box.paintEntireComponent (g, false);
        g.drawImageAt (menuImage, offset.x, offset.y);
    }

    juce::PopupMenu::dismissAllActiveMenus();

    // Closing goes through the message loop as well, so it is run again, for 5 s at most, before
    // the box and its host go out of scope.
    for (int i = 0; i < 250 && manager->getNumModalComponents() > 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    host.removeFromDesktop();
    return result;
}

juce::Image comboBoxPage()
{
    GallerySheet sheet ("Custom combo box", 900, 220);

    // Adds a row 8 pixels higher than its box, which leaves 4 above and 4 below: the 17 pixel box
    // gets a row of 25. The drawing function holds height and setUp by value because it can run
    // after this lambda has returned.
    const auto row = [&sheet] (const juce::String& caption, int height, std::function<void (juce::CustomComboBox&)> setUp) {
        sheet.row (caption, height + 8, [height, setUp] (juce::Graphics& g, juce::Rectangle<int> area) {
            const auto image = closedBox (setUp, { 0, 0, 260, height });
            g.drawImageAt (image, area.getX(), area.getY() + 4);
        });
    };

    sheet.heading ("Closed");
    row ("placeholder", 24, [] (juce::CustomComboBox& box) { box.setTextWhenNothingSelected ("Nothing selected"); });
    row ("text item", 24, [] (juce::CustomComboBox& box) {
        addDevices (box);
        box.setSelectedId (3, juce::dontSendNotification);
    });
    row ("custom item with detail text", 24, [] (juce::CustomComboBox& box) {
        addDevices (box);
        box.setSelectedId (1, juce::dontSendNotification);
    });
    row ("disabled", 24, [] (juce::CustomComboBox& box) {
        addDevices (box);
        box.setSelectedId (3, juce::dontSendNotification);
        box.setEnabled (false);
    });
    row ("17 pixels high", 17, [] (juce::CustomComboBox& box) {
        addDevices (box);
        box.setSelectedId (3, juce::dontSendNotification);
    });

    // Each hue gets its own box with the first device selected, so the rows differ in nothing but
    // the hue.
    for (const auto hue : { 0, 4, 6, 9, 12 })
    {
        row ("hue " + juce::String (hue), 24, [hue] (juce::CustomComboBox& box) {
            box.setHue (hue);
            addDevices (box);
            box.setSelectedId (1, juce::dontSendNotification);
        });
    }

    // The popup is captured before its row is added, because the row's height depends on the
    // image. An invalid image has height 0, which gives an empty row 8 pixels high.
    const auto popup = openPopup();
    sheet.heading ("Open, with custom rows (the selected one marked and ticked)");
    sheet.row ("popup", popup.getHeight() + 8, [popup] (juce::Graphics& g, juce::Rectangle<int> area) {
        if (popup.isValid())
            g.drawImageAt (popup, area.getX(), area.getY() + 4);
    });

    return sheet.render();
}
} // namespace

void addCustomComboBoxPages (std::vector<GalleryPage>& pages)
{
    // Stores the function, not an image: the box is opened and painted when the page's render is
    // called.
    pages.push_back ({ "custom-combo-box.png", comboBoxPage });
}
