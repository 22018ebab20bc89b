// The program's own widgets in their states: buttons, labels and icons.
#include "gallery_pages.h"
#include "gallery_sheet.h"

#include "ui/embedded_typefaces.h"
#include "ui/hue_palette.h"
#include "ui/icon_glyphs.h"
#include "ui/widgets/action_button.h"
#include "ui/widgets/arrow_button.h"
#include "ui/widgets/font_button.h"
#include "ui/widgets/labeled_on_off_button.h"
#include "ui/widgets/raw_text_button.h"
#include "ui/widgets/small_label.h"
#include "ui/widgets/sneaky_label.h"
#include "ui/widgets/svg_icon.h"
#include "ui/widgets/table_small_label.h"

namespace
{
// Draws two gallery pages, one of buttons and one of labels and icons. For most button kinds,
// stateRow lays out one row that walks buttonStates, and a factory passed by the page function
// makes a new button for each entry. The hue rows and the labels page build their widgets directly
// inside the row lambdas. All of them go through paintWidget into rectangles cut from the row's
// area, and each page function returns what sheet.render gives. addWidgetPages registers both page
// functions under their file names.
struct ButtonState
{
    const char* name;
    juce::Button::ButtonState state;
    bool toggled, enabled;
};

// The order here is the order of the cells from left to right in each stateRow row, so a new entry
// widens all those rows by one cell.
const ButtonState buttonStates[] = {
    { "up", juce::Button::buttonNormal, false, true },
    { "highlighted", juce::Button::buttonOver, false, true },
    { "down", juce::Button::buttonDown, false, true },
    { "toggled", juce::Button::buttonNormal, true, true },
    { "disabled", juce::Button::buttonNormal, false, false },
    { "disabled, toggled", juce::Button::buttonNormal, true, false },
};

// One row per kind of button: a cell per state, the state named under it.
template <typename Make>
void stateRow (GallerySheet& sheet, const juce::String& caption, int cellWidth, int height, Make make)
{
    // The extra 16 pixels are for the state's name: a height of 24 asks for a row of 40. make is
    // copied into the lambda and called there as a const object, so a factory can't be a mutable
    // lambda.
    sheet.row (caption, height + 16, [cellWidth, height, make] (juce::Graphics& g, juce::Rectangle<int> area) {
        for (const auto& s : buttonStates)
        {
            auto cell = area.removeFromLeft (cellWidth + 12);
            auto button = make();
            button->setToggleState (s.toggled, juce::dontSendNotification);
            button->setEnabled (s.enabled);
            // In JUCE a change of enablement can make a button work out its state again from the
            // mouse, so the forced state is set after setEnabled.
            button->setState (s.state);
            paintWidget (g, *button, cell.removeFromTop (height).withWidth (cellWidth));
            // removeFromTop has cut the button's strip off cell, so the name lands in what is left
            // below. It has the full cell width, 12 pixels more than the button.
            drawCaption (g, s.name, cell);
        }
    });
}

juce::Image buttonsPage()
{
    GallerySheet sheet ("Buttons", 1000, 170);

    sheet.heading ("ActionButton");
    // No hue is set here, so the row shows the button's default. The caption's 9 is plain text and
    // has to be kept in step with that default by hand.
    stateRow (sheet, "hue 9", 110, 24, [] { return std::make_unique<ActionButton> ("Send"); });
    stateRow (sheet, "hue 6", 110, 24, [] {
        auto button = std::make_unique<ActionButton> ("Send");
        button->setHue (6);
        return button;
    });
    stateRow (sheet, "text cut", 110, 24, [] { return std::make_unique<ActionButton> ("A text that does not fit"); });

    for (const auto& [caption, toggled] : { std::pair { "hues 0 to 17, up", false }, std::pair { "hues 0 to 17, toggled", true } })
    {
        const auto isToggled = toggled;
        sheet.row (caption, 26, [isToggled] (juce::Graphics& g, juce::Rectangle<int> area) {
            for (int hue = 0; hue < numHues; ++hue)
            {
                // The braces matter: with round brackets this line would declare a function taking
                // a juce::String named hue, not a button.
                ActionButton button { juce::String (hue) };
                button.setHue (hue);
                button.setToggleState (isToggled, juce::dontSendNotification);
                paintWidget (g, button, area.removeFromLeft (42).withTrimmedRight (4).withHeight (24));
            }
        });
    }

    sheet.heading ("FontButton");
    stateRow (sheet, "refresh, padding 3", 32, 28, [] {
        auto button = std::make_unique<FontButton> (juce::String::charToString (IconGlyphs::refresh), getIconFontAwesome);
        button->padding = 3;
        return button;
    });

    sheet.heading ("LabeledOnOffButton");
    stateRow (sheet, "hue 9", 110, 20, [] { return std::make_unique<LabeledOnOffButton> ("Sync"); });
    stateRow (sheet, "hue 4, label on top", 110, 44, [] {
        auto button = std::make_unique<LabeledOnOffButton> ("Sync");
        button->setHue (4);
        button->labelOnTop = true;
        return button;
    });

    sheet.heading ("ArrowButton");
    // The casts make each pair a const char* and an int, so the list has a single element type and
    // d can be passed on as an int.
    for (const auto& [caption, direction] : { std::pair { "left", (int) ArrowButton::pointsLeft }, std::pair { "right", (int) ArrowButton::pointsRight },
                                              std::pair { "up", (int) ArrowButton::pointsUp }, std::pair { "down", (int) ArrowButton::pointsDown } })
    {
        // The factory needs a plain copy because it can't capture the structured binding before
        // C++20. It holds d by value, and stateRow copies the factory in turn.
        const auto d = direction;
        stateRow (sheet, caption, 30, 30, [d] { return std::make_unique<ArrowButton> ("Arrow", d); });
    }

    sheet.heading ("RawTextButton");
    stateRow (sheet, "textColourOffId 0xffa0a0a0", 130, 18, [] {
        auto button = std::make_unique<RawTextButton> ("OS Upgrade via device startup menu");
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (0xffa0a0a0));
        return button;
    });

    return sheet.render();
}

juce::Image labelsPage()
{
    GallerySheet sheet ("Labels and icons", 1300, 170);

    sheet.heading ("SmallLabel");
    sheet.row ("enabled, disabled, editing", 40, [] (juce::Graphics& g, juce::Rectangle<int> area) {
        for (const auto& [name, enabled, editing] : { std::tuple { "enabled", true, false }, std::tuple { "disabled", false, false },
                                                      std::tuple { "editing", true, true }, std::tuple { "disabled, editing", false, true } })
        {
            auto cell = area.removeFromLeft (180);
            SmallLabel label ("Project name");
            label.setColour (juce::Label::outlineColourId, juce::Colour (0xff646464));
            label.setBorderSize (juce::BorderSize<int> (2));
            label.setEditable (true);
            label.setSize (160, 22);

            // The editor is opened after the label has its size and before setEnabled, so the
            // \"disabled, editing\" case is a label that was disabled with its editing already
            // begun.
            if (editing)
                label.showEditor();

            label.setEnabled (enabled);
            paintWidget (g, label, cell.removeFromTop (22).withWidth (160));
            drawCaption (g, name, cell);
        }
    });

    sheet.heading ("SneakyLabel");
    sheet.row ("value field", 24, [] (juce::Graphics& g, juce::Rectangle<int> area) {
        SneakyLabel label ("value", "64");
        label.setJustificationType (juce::Justification::centred);
        paintWidget (g, label, area.withSize (60, 20));
    });

    sheet.heading ("TableSmallLabel");
    sheet.row ("folder, hues 0 to 17", 22, [] (juce::Graphics& g, juce::Rectangle<int> area) {
        for (int hue = 0; hue < numHues; ++hue)
        {
            TableSmallLabel label;
            label.showFolderIcon = true;
            label.setHue (hue);
            label.setText (juce::String (hue), juce::dontSendNotification);
            // The text area is the label less twice its border: 20 on the left leaves 20 wide.
            label.setBorderSize (juce::BorderSize<int> (0, 20, 0, 0));
            paintWidget (g, label, area.removeFromLeft (60).withHeight (18));
        }
    });
    sheet.row ("folder, widths 30, 12, 5", 22, [] (juce::Graphics& g, juce::Rectangle<int> area) {
        // The slot stays 50 pixels wide while the label shrinks inside it, so the three labels
        // start at 0, 50 and 100 whatever their widths.
        for (const auto width : { 30, 12, 5 })
        {
            TableSmallLabel label;
            label.showFolderIcon = true;
            label.setHue (6);
            paintWidget (g, label, area.removeFromLeft (50).withSize (width, 18));
        }
    });

    sheet.heading ("SvgIcon");
    sheet.row ("SVG, and data that is no image", 40, [] (juce::Graphics& g, juce::Rectangle<int> area) {
        const juce::String svg ("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 20 20\">"
                                "<circle cx=\"10\" cy=\"10\" r=\"9\" fill=\"#4dbde8\"/>"
                                "<rect x=\"6\" y=\"6\" width=\"8\" height=\"8\" fill=\"#1e1e1e\"/></svg>");
        // The data is passed as a pointer and a byte count, and the pointer refers to memory owned
        // by svg, so svg is kept in a local that outlives the painting.
        SvgIcon icon (svg.toRawUTF8(), svg.getNumBytesAsUTF8());
        paintWidget (g, icon, area.removeFromLeft (80).withHeight (36));

        // This must be an array, not a pointer, for sizeof to give the length of the text: 8
        // characters and the terminating zero make 9 bytes.
        const char garbage[] = "no image";
        SvgIcon none (garbage, sizeof (garbage));
        paintWidget (g, none, area.removeFromLeft (80).withHeight (36));
        // Two slots of 80 pixels are gone from area by now, so the caption starts 160 pixels in,
        // to the right of the second icon's slot.
        drawCaption (g, "(nothing)", area);
    });

    return sheet.render();
}
} // namespace

void addWidgetPages (std::vector<GalleryPage>& pages)
{
    pages.push_back ({ "buttons.png", buttonsPage });
    pages.push_back ({ "labels-and-icons.png", labelsPage });
}
