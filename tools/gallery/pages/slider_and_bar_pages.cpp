// Sliders, the horizontal slider, the overlay and the progress bar.
#include "gallery_pages.h"
#include "gallery_sheet.h"

#include "ui/hue_palette.h"
#include "ui/widgets/extended_slider.h"
#include "ui/widgets/horizontal_slider.h"
#include "ui/widgets/overlay.h"
#include "ui/widgets/progress_bar.h"

namespace
{
// Draws one gallery page: sliders, an overlay and progress bars, each in fixed states. slidersPage
// fills a GallerySheet with headings and rows, and each row carries a lambda that builds its
// widget on the stack, sets it up and hands it to paintWidget with a rectangle cut from the row's
// area. The ExtendedSlider rows call configure first, for a shared range and values, then set hue
// and state. sheet.render yields the image, and addSliderAndBarPages registers the page function.
void configure (VerticalSlider::ExtendedSlider& slider, juce::Slider::SliderStyle style)
{
    slider.setSliderStyle (style);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (0.0, 127.0, 1.0);

    // isTwoValue and isThreeValue depend on the style, so setSliderStyle has to come first.
    if (slider.isTwoValue() || slider.isThreeValue())
    {
        slider.setMinAndMaxValues (30.0, 100.0, juce::dontSendNotification);
    }

    // In the three-value styles JUCE keeps the value between the outer two, so that pair must be
    // set before it: 64 lies between 30 and 100 and stays as it is.
    slider.setValue (64.0, juce::dontSendNotification);
}

juce::Image slidersPage()
{
    GallerySheet sheet ("Sliders, overlay and progress bar", 1000, 200);

    sheet.heading ("HorizontalSlider");
    for (const auto& [caption, title, hue, highlight, enabled] :
         { std::tuple { "hue 6, highlight 0", "", 6, 0.0f, true }, std::tuple { "hue 6, highlight 1", "", 6, 1.0f, true },
           std::tuple { "hue 9, title", "Volume", 9, 0.0f, true }, std::tuple { "hue 6, disabled", "", 6, 0.0f, false } })
    {
        // Before C++20 a lambda can't capture a structured binding, so each one is copied into a
        // plain local. The lambda then holds its own values after this pass of the loop ends.
        const juce::String titleText (title);
        const auto h = hue;
        const auto on = enabled;
        const auto level = highlight;
        sheet.row (caption, 34, [titleText, h, level, on] (juce::Graphics& g, juce::Rectangle<int> area) {
            HorizontalSlider control (titleText, juce::Justification::centredLeft);
            control.setHue (h);
            control.setValue (90, juce::dontSendNotification);
            control.slider.highlight = level;
            control.setEnabled (on);
            control.setSize (320, 30);
            paintWidget (g, control, area.withWidth (320).withHeight (30));
        });
    }

    sheet.row ("hues 0 to 17", 40, [] (juce::Graphics& g, juce::Rectangle<int> area) {
        // Each hue takes a 42 pixel strip off the left of area, 38 for the slider and 4 as a gap,
        // so 18 hues need 756 pixels. The loop follows numHues, but the range in the caption is
        // fixed text.
        for (int hue = 0; hue < numHues; ++hue)
        {
            VerticalSlider::ExtendedSlider slider;
            configure (slider, juce::Slider::LinearHorizontal);
            slider.setHue (hue);
            paintWidget (g, slider, area.removeFromLeft (42).withTrimmedRight (4).withHeight (30));
        }
    });

    sheet.heading ("Linear styles (hue 4)");
    for (const auto& [caption, style, enabled] :
         { std::tuple { "two-value horizontal", juce::Slider::TwoValueHorizontal, true },
           std::tuple { "two-value horizontal, disabled", juce::Slider::TwoValueHorizontal, false },
           std::tuple { "three-value horizontal", juce::Slider::ThreeValueHorizontal, true },
           std::tuple { "linear bar", juce::Slider::LinearBar, true } })
    {
        const auto s = style;
        const auto on = enabled;
        sheet.row (caption, 34, [s, on] (juce::Graphics& g, juce::Rectangle<int> area) {
            VerticalSlider::ExtendedSlider slider;
            configure (slider, s);
            slider.setHue (4);
            slider.setEnabled (on);
            paintWidget (g, slider, area.withWidth (260).withHeight (30));
        });
    }

    sheet.row ("vertical: linear, highlight 1, two-value, three-value, disabled", 130,
               [] (juce::Graphics& g, juce::Rectangle<int> area) {
                   const std::tuple<juce::Slider::SliderStyle, float, bool> cases[] = {
                       { juce::Slider::LinearVertical, 0.0f, true },
                       { juce::Slider::LinearVertical, 1.0f, true },
                       { juce::Slider::TwoValueVertical, 0.0f, true },
                       { juce::Slider::ThreeValueVertical, 0.0f, true },
                       { juce::Slider::ThreeValueVertical, 0.0f, false },
                   };

                   // removeFromLeft shortens area on each pass, so the sliders stand left to right
                   // in array order, which the caption relies on to name them.
                   for (const auto& [style, highlight, enabled] : cases)
                   {
                       VerticalSlider::ExtendedSlider slider;
                       configure (slider, style);
                       slider.setHue (4);
                       slider.highlight = highlight;
                       slider.setEnabled (enabled);
                       paintWidget (g, slider, area.removeFromLeft (50).withTrimmedRight (10).withHeight (120));
                   }
               });

    sheet.heading ("Overlay over a page");
    sheet.row ("text \"Updating the device\"", 110, [] (juce::Graphics& g, juce::Rectangle<int> area) {
        auto page = area.withWidth (400).withHeight (100);
        g.setColour (juce::Colour (0xff4a6a8a));
        g.fillRect (page.removeFromLeft (200));
        g.setColour (juce::Colour (0xff8a6a4a));
        // The call above took the left 200 of 400 pixels out of page, so page is now the right
        // half. The overlay therefore starts again from area to cover both.
        g.fillRect (page);

        Overlay overlay;
        overlay.text = "Updating the device";
        paintWidget (g, overlay, area.withWidth (400).withHeight (100));
    });

    sheet.heading ("ProgressBar");
    for (const auto progress : { 0.0, 0.5, 1.0 })
    {
        sheet.row ("progress " + juce::String (progress), 26, [progress] (juce::Graphics& g, juce::Rectangle<int> area) {
            g.setColour (juce::Colour (0xff202020));
            g.fillRect (area.withWidth (300).withHeight (20));
            ProgressBar bar;
            bar.setProgress (progress);
            paintWidget (g, bar, area.withWidth (300).withHeight (20));
        });
    }

    return sheet.render();
}
} // namespace

void addSliderAndBarPages (std::vector<GalleryPage>& pages)
{
    // The entry holds the function itself, not its result, so registering the page draws nothing.
    pages.push_back ({ "sliders-overlay-progress.png", slidersPage });
}
