// The panels: footer and About box (also the dialog as it shows), drop overlay, name entry,
// message box and the loading indicator in its states.
#include "gallery_pages.h"
#include "gallery_sheet.h"

#include "state/identifiers.h"
#include "ui/panels/about_box_component.h"
#include "ui/panels/custom_message_box.h"
#include "ui/panels/file_drop_overlay_component.h"
#include "ui/panels/file_name_component.h"
#include "ui/panels/footer_component.h"
#include "ui/panels/loading.h"

#include <memory>

namespace
{
// A stand-in for the explorer panel that an overlay lies over.
void drawPanelBeneath (juce::Graphics& g, juce::Rectangle<int> area)
{
    g.setColour (juce::Colour (0xff1e1e1e));
    g.fillRect (area);
    g.setColour (juce::Colour (0xff3a3a3a));

    // Draws bars 10 high every 18 pixels, so that it shows how far an overlay lets things through.
    // The intersection cuts the last one at the edge: in a cell 120 high the bar at 112 would
    // reach 122 and is drawn 8 high instead of 10.
    for (int y = area.getY() + 4; y < area.getBottom(); y += 18)
        g.fillRect (juce::Rectangle<int> (area.getX() + 6, y, area.getWidth() / 2, 10).getIntersection (area));
}

juce::Image footerPage()
{
    GallerySheet sheet ("Footer and About box", 1240, 200);

    sheet.heading ("FooterComponent");

    // The same component at three widths, to show how its layout copes as the space shrinks from
    // 1000 to 80 pixels.
    for (const auto width : { 1000, 400, 80 })
    {
        sheet.row (juce::String (width) + " x 30", 34, [width] (juce::Graphics& g, juce::Rectangle<int> area) {
            FooterComponent footer;
            // paintWidget gives the widget the size of the area, so the footer needs no setSize of
            // its own.
            paintWidget (g, footer, area.withSize (width, 30));
        });
    }

    sheet.heading ("AboutBoxComponent");
    sheet.row ("560 x 220", 224, [] (juce::Graphics& g, juce::Rectangle<int> area) {
        AboutBoxComponent about;
        paintWidget (g, about, area.withSize (560, 220));
    });

    // The dialog as launchAboutDialog shows it: the window without the title bar, which the
    // window system draws.
    sheet.heading ("About dialog");
    sheet.row ("launched, content and window", 224, [] (juce::Graphics& g, juce::Rectangle<int> area) {
        // The unique_ptr takes over the window returned, so the dialog is gone again once this row
        // has been drawn.
        std::unique_ptr<juce::DialogWindow> dialog (launchAboutDialog (nullptr));

        // Without a dialog the row stays blank below its heading, and the rest of the page is
        // still drawn.
        if (dialog == nullptr)
            return;

        // The snapshot copies the dialog into an image, and its width then places the caption 12
        // pixels to the right of it.
        const auto snapshot = dialog->createComponentSnapshot (dialog->getLocalBounds());
        g.drawImageAt (snapshot, area.getX(), area.getY());
        drawCaption (g, "\"About\", " + juce::String (dialog->getWidth()) + " x " + juce::String (dialog->getHeight()),
                     area.withTrimmedLeft (snapshot.getWidth() + 12).withHeight (20));
    });

    return sheet.render();
}

juce::Image dropNameMessagePage()
{
    GallerySheet sheet ("Drop overlay, name entry, message box", 1200, 200);

    sheet.heading ("FileDropOverlayComponent");
    sheet.row ("supported; unsupported", 124, [] (juce::Graphics& g, juce::Rectangle<int> area) {
        for (const auto supported : { true, false })
        {
            // Each cell takes 320 pixels and uses 300 of them, which leaves 20 between the two.
            auto cell = area.removeFromLeft (320).withSize (300, 120);
            // The panel has to be drawn before the overlay, which is painted over it in the same
            // cell.
            drawPanelBeneath (g, cell);
            FileDropOverlayComponent overlay;
            overlay.supported = supported;
            overlay.setText ("drop 3 files here");
            paintWidget (g, overlay, cell);
        }
    });
    sheet.row ("supported, 40 high; unsupported, 40", 44, [] (juce::Graphics& g, juce::Rectangle<int> area) {
        // The same pair in a third of the height, and without a setText call, so the overlay
        // appears as it is with no text given.
        for (const auto supported : { true, false })
        {
            auto cell = area.removeFromLeft (320).withSize (300, 40);
            drawPanelBeneath (g, cell);
            FileDropOverlayComponent overlay;
            overlay.supported = supported;
            paintWidget (g, overlay, cell);
        }
    });

    sheet.heading ("FileNameComponent");
    sheet.row ("a name; empty", 104, [] (juce::Graphics& g, juce::Rectangle<int> area) {
        for (const auto* name : { "Kick 01.wav", "" })
        {
            // The empty name stands for a new entry and gets the matching title. Both texts go in
            // through the constructor, so the component is ready to paint at once.
            FileNameComponent entry (name, juce::String (name).isEmpty() ? "Name of the new folder" : "Rename the file");
            paintWidget (g, entry, area.removeFromLeft (420).withSize (400, 100));
        }
    });
    sheet.row ("260 x 70", 74, [] (juce::Graphics& g, juce::Rectangle<int> area) {
        FileNameComponent entry ("Kick 01.wav", "Rename the file");
        paintWidget (g, entry, area.withSize (260, 70));
    });

    sheet.heading ("CustomMessageBox");
    sheet.row ("with a title; without; cut", 104, [] (juce::Graphics& g, juce::Rectangle<int> area) {
        const juce::String shared ("Some of the samples of this project are also used by other projects. "
                                   "Deleting them would change those projects too.");
        // Twelve sentences come to more than 500 characters, meant to overfill a box of 300 x 100
        // and show where the text is cut.
        juce::String longMessage;

        for (int i = 1; i <= 12; ++i)
            longMessage << "Sentence " << i << " of a message longer than its box. ";

        // The first two boxes share one message, so the second shows what changes when the title
        // is empty.
        const std::pair<const char*, juce::String> boxes[] { { "Shared samples", shared }, { "", shared }, { "Cut at the bottom", longMessage } };

        for (const auto& [title, message] : boxes)
        {
            CustomMessageBox box (title, message);
            paintWidget (g, box, area.removeFromLeft (320).withSize (300, 100));
        }
    });

    return sheet.render();
}

juce::Image loadingPage()
{
    GallerySheet sheet ("Loading indicator", 700, 200);

    // Builds a tree of devices with one entry in the given state. The null arguments mean that no
    // undo manager records the changes. Returning by value is fine: a ValueTree is a handle to
    // shared data, which lives as long as a handle to it does.
    const auto device = [] (bool connected, bool tryConnect, const juce::String& error) {
        juce::ValueTree devices (IDs::DEVICES), node (IDs::DEVICE);
        node.setProperty (IDs::connected, connected, nullptr);
        node.setProperty (IDs::tryConnect, tryConnect, nullptr);
        node.setProperty (IDs::errorMessage, error, nullptr);
        devices.appendChild (node, nullptr);
        return devices;
    };

    // The area is taken by reference, and each call cuts 90 pixels off its left, so calls in a row
    // place their cells side by side.
    const auto cell = [] (juce::Graphics& g, juce::Rectangle<int>& area, Loading& loading, const juce::String& caption) {
        auto column = area.removeFromLeft (90);
        g.setColour (juce::Colour (0xff2b2b2b));
        g.fillRect (column.withSize (28, 28));
        // A dark square of 28 is already filled at the top of the column; reducing by 2 on each
        // side leaves 24 x 24 for the indicator. removeFromTop shortens the column too, so in a
        // row of 48 the caption gets the 20 pixels below.
        paintWidget (g, loading, column.removeFromTop (28).withWidth (28).reduced (2));
        drawCaption (g, caption, column);
    };

    sheet.heading ("Loading (24 x 24 on a dark cell)");
    sheet.row ("connecting, after 0, 8, 16, 24 ticks", 48, [device, cell] (juce::Graphics& g, juce::Rectangle<int> area) {
        for (const auto ticks : { 0, 8, 16, 24 })
        {
            Loading loading (device (false, true, {}));
            // With the timer stopped, the angle moves only through the calls below, so the same
            // number of ticks gives the same picture on each run.
            loading.stopTimer();

            for (int i = 0; i < ticks; ++i)
                loading.timerCallback();

            // The caption is read from the indicator after the ticks, rounded to one decimal
            // place, so it belongs to the angle being painted.
            cell (g, area, loading, juce::String (loading.getAngle(), 1) + " rad");
        }
    });
    sheet.row ("failed; connected; no device", 48, [device, cell] (juce::Graphics& g, juce::Rectangle<int> area) {
        // The three states differ in their data: a device with an error message, a connected one,
        // and a list of devices with no entry in it.
        Loading failed { device (false, false, "No response") }, connected { device (true, false, {}) }, none { juce::ValueTree (IDs::DEVICES) };
        cell (g, area, failed, "\"No response\"");
        cell (g, area, connected, "(nothing)");
        cell (g, area, none, "(nothing)");
    });

    return sheet.render();
}
} // namespace

void addPanelPages (std::vector<GalleryPage>& pages)
{
    pages.push_back ({ "footer-and-about-box.png", footerPage });
    pages.push_back ({ "drop-overlay-name-entry-message-box.png", dropNameMessagePage });
    pages.push_back ({ "loading-indicator.png", loadingPage });
}
