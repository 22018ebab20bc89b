// JUCE's own components as the look-and-feel draws them: buttons, alert windows, menus, combo
// boxes, scroll bars, editors, the file browser, tooltips, the level meter and table headers.
#include "gallery_pages.h"
#include "gallery_sheet.h"

#include "ui/look_and_feel_norvane.h"

namespace
{
// Paints a component, children included, at the top left of an area.
void paintAt (juce::Graphics& g, juce::Component& component, juce::Point<int> topLeft)
{
    // setOrigin adds to the current origin, so without the saved state each component painted
    // would shift the ones after it.
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (topLeft);
    // The true makes the component's own alpha level be ignored, so it is painted at full
    // strength.
    component.paintEntireComponent (g, true);
}

// A row of components side by side, each painted at its own size.
void paintInRow (juce::Graphics& g, juce::Rectangle<int> area, std::vector<juce::Component*> components, int gap = 12)
{
    auto x = area.getX();

    for (auto* component : components)
    {
        // Centres each component vertically: one 30 high in a row of 44 starts (44 - 30) / 2 = 7
        // pixels down. Components of different heights thus share a middle line.
        paintAt (g, *component, { x, area.getY() + (area.getHeight() - component->getHeight()) / 2 });
        // Four buttons 100 wide with the default gap of 12 start 0, 112, 224 and 336 pixels from
        // the left of the area.
        x += component->getWidth() + gap;
    }
}

juce::Image buttonsPage()
{
    GallerySheet sheet ("Buttons, toggle buttons and tick boxes", 760, 200);

    sheet.heading ("Text buttons");
    sheet.row ("idle, over, down, disabled", 44, [] (juce::Graphics& g, juce::Rectangle<int> area) {
        // The widgets are local to the drawing function, built and destroyed each time the row is
        // drawn. Nothing has to keep them alive until the sheet renders.
        juce::TextButton idle ("Idle"), over ("Over"), down ("Down"), disabled ("Disabled");
        // The over and down states are set by hand, as no mouse is involved when the page is
        // painted.
        over.setState (juce::Button::buttonOver);
        down.setState (juce::Button::buttonDown);
        disabled.setEnabled (false);

        for (auto* b : { &idle, &over, &down, &disabled })
            b->setSize (100, 30);

        paintInRow (g, area, { &idle, &over, &down, &disabled });
    });
    sheet.row ("connected left and right", 44, [] (juce::Graphics& g, juce::Rectangle<int> area) {
        juce::TextButton left ("Left"), middle ("Middle"), right ("Right");
        // Connected edges tell the look-and-feel which sides touch a neighbour. The middle button
        // has both flags, the outer two one each, facing inwards.
        left.setConnectedEdges (juce::Button::ConnectedOnRight);
        middle.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        right.setConnectedEdges (juce::Button::ConnectedOnLeft);

        for (auto* b : { &left, &middle, &right })
            b->setSize (100, 30);

        // The gap of 0 makes the buttons meet edge to edge, at 0, 100 and 200, as the connected
        // flags say they do.
        paintInRow (g, area, { &left, &middle, &right }, 0);
    });

    sheet.heading ("Toggle buttons");
    sheet.row ("on, off, disabled; 24 high", 44, [] (juce::Graphics& g, juce::Rectangle<int> area) {
        juce::ToggleButton on ("Loop"), off ("Normalise"), disabled ("Disabled");
        on.setToggleState (true, juce::dontSendNotification);
        // The disabled button is switched on too, so that the row shows a tick in the disabled
        // look.
        disabled.setToggleState (true, juce::dontSendNotification);
        disabled.setEnabled (false);

        for (auto* b : { &on, &off, &disabled })
            b->setSize (140, 24);

        paintInRow (g, area, { &on, &off, &disabled });
    });
    // The sizes in the caption are fixed text. They describe what the look-and-feel draws at this
    // height and have to be updated by hand if its drawing changes.
    sheet.row ("40 high: font 15, tick box 16.5", 52, [] (juce::Graphics& g, juce::Rectangle<int> area) {
        juce::ToggleButton on ("Overwrite");
        on.setToggleState (true, juce::dontSendNotification);
        on.setSize (200, 40);
        paintInRow (g, area, { &on });
    });

    return sheet.render();
}

juce::Image alertWindowsPage()
{
    GallerySheet sheet ("Alert windows", 1000, 160);
    using Icon = juce::MessageBoxIconType;

    // One entry per icon type, with one to three button labels. The number of labels also becomes
    // the number of buttons in the window.
    const struct
    {
        const char* caption;
        Icon icon;
        const char* title;
        const char* message;
        juce::StringArray buttons;
    } boxes[] {
        { "warning", Icon::WarningIcon, "Device disconnected", "The transfer stopped because the device went away.", { "OK" } },
        { "info", Icon::InfoIcon, "Backup finished", "12 projects and 480 samples were saved.", { "OK" } },
        { "question", Icon::QuestionIcon, "Replace the sample?", "A sample with this name is already in the slot.", { "Replace", "Keep both", "Cancel" } },
        { "no icon", Icon::NoIcon, "Rename", "Choose a new name for the project.", { "OK", "Cancel" } },
    };

    for (const auto& box : boxes)
    {
        // All three labels can be passed for each entry, because a StringArray answers an index
        // past its end with an empty string: "warning" passes "OK" and two empty ones, with a
        // count of 1. The caller owns the window returned. It is held by a shared_ptr because a
        // std::function needs captures that can be copied, and it must live until the sheet
        // renders.
        std::shared_ptr<juce::AlertWindow> window (installedLookAndFeel().createAlertWindow (
            box.title, box.message, box.buttons[0], box.buttons[1], box.buttons[2], box.icon, box.buttons.size(), nullptr));
        // The window exists before its row is added, since the row needs its height. The 16 extra
        // pixels are split by the shift of 8 when painting: 8 above, 8 below.
        const auto height = window->getHeight() + 16;

        sheet.row (box.caption, height, [window] (juce::Graphics& g, juce::Rectangle<int> area) {
            paintAt (g, *window, area.getPosition().translated (0, 8));
        });
    }

    return sheet.render();
}

juce::Image menusPage()
{
    GallerySheet sheet ("Popup menus, menu bar, combo boxes and corner resizer", 760, 200);

    sheet.heading ("Popup menu");
    sheet.row ("ticked, disabled, highlighted, separator, sub-menu", 190, [] (juce::Graphics& g, juce::Rectangle<int> area) {
        auto& lf = installedLookAndFeel();
        // Room for five items of 24, the separator of 2 and an edge of 1 pixel at top and bottom:
        // 120 + 2 + 2 = 124. An item added to the list below needs this height, and perhaps the
        // row's 190, raised too.
        const juce::Rectangle<int> menu (area.getX(), area.getY() + 8, 220, 24 * 5 + 2 + 2);
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (menu.getPosition());
        // The background goes first, as the items are drawn over it. The menu is drawn piece by
        // piece with the look-and-feel's methods, so no popup has to be open.
        lf.drawPopupMenuBackground (g, menu.getWidth(), menu.getHeight());

        struct Item
        {
            const char* text;
            // The flags stand in the order in which drawPopupMenuItem takes them. All are plain
            // bools, so a swap would compile and show the wrong state.
            bool separator, active, highlighted, ticked, subMenu;
            const char* shortcut;
        };

        const Item items[] {
            { "Show hidden files", false, true, false, true, false, "" },
            { "Paste", false, false, false, false, false, "Ctrl+V" },
            { "Rename", false, true, true, false, false, "F2" },
            { "", true, false, false, false, false, "" },
            { "Send to", false, true, false, false, true, "" },
            { "Delete", false, true, false, false, false, "Del" },
        };

        // Starts below the top edge. The items then begin at 1, 25 and 49, the separator at 73,
        // the last two at 75 and 99, and y ends at 123, one pixel short of the menu's 124.
        int y = 1;

        for (const auto& item : items)
        {
            const auto height = item.separator ? 2 : 24;
            // The two null pointers mean no icon and no text colour of its own for the item.
            lf.drawPopupMenuItem (g, { 0, y, menu.getWidth(), height }, item.separator, item.active,
                                  item.highlighted, item.ticked, item.subMenu, item.text, item.shortcut,
                                  nullptr, nullptr);
            y += height;
        }
    });

    sheet.heading ("Menu bar");
    sheet.row ("enabled, with an open menu; disabled", 64, [] (juce::Graphics& g, juce::Rectangle<int> area) {
        auto& lf = installedLookAndFeel();
        // The bar has no menu model. It is passed along for its state, such as enabled or not,
        // while the item names come from the list below.
        juce::MenuBarComponent bar;
        bar.setSize (300, 24);

        for (const auto enabled : { true, false })
        {
            bar.setEnabled (enabled);
            juce::Graphics::ScopedSaveState state (g);
            // The bars are 24 high, so the first covers 4 to 28 and the second 34 to 58 of the
            // row's 64 pixels.
            g.setOrigin (area.getPosition().translated (0, enabled ? 4 : 34));
            lf.drawMenuBarBackground (g, 300, 24, false, bar);

            int x = 0;
            int index = 0;

            for (const auto* name : { "File", "Edit", "View" })
            {
                // The origin has to return to the bar's left edge after each item. If it did not,
                // the shifts would add up and the third item would start at 60 + 120 = 180 instead
                // of 120.
                juce::Graphics::ScopedSaveState itemState (g);
                g.setOrigin ({ x, 0 });
                // Called directly, drawMenuBarItem has no component around it to clip its drawing,
                // so the clip region holds each item within its 60 pixels.
                g.reduceClipRegion (0, 0, 60, 24);
                // The item with index 1, "Edit", is the one shown with its menu open. The mouse
                // flags stay false for all three.
                lf.drawMenuBarItem (g, 60, 24, index, name, false, index == 1, false, bar);
                x += 60;
                ++index;
            }
        }
    });

    sheet.heading ("Combo boxes");
    sheet.row ("30 high, 17 high, 20 wide, disabled", 44, [] (juce::Graphics& g, juce::Rectangle<int> area) {
        juce::ComboBox tall, low, narrow, disabled;

        for (auto* box : { &tall, &low, &narrow, &disabled })
        {
            // The id must not be 0, which a ComboBox uses for "nothing selected". The same item is
            // selected in each box, so the boxes differ in size and state alone.
            box->addItem ("Sample slots", 1);
            box->setSelectedId (1, juce::dontSendNotification);
        }

        tall.setSize (160, 30);
        low.setSize (160, 17);
        narrow.setSize (20, 30);
        disabled.setSize (160, 30);
        disabled.setEnabled (false);
        paintInRow (g, area, { &tall, &low, &narrow, &disabled });
    });

    sheet.heading ("Corner resizer");
    sheet.row ("20 by 20 and 40 by 40", 52, [] (juce::Graphics& g, juce::Rectangle<int> area) {
        for (const auto size : { 20, 40 })
        {
            juce::Graphics::ScopedSaveState state (g);
            // The small resizer lies at 0 and the large one at 40, which leaves 20 pixels between
            // them. The large one ends at 4 + 40 = 44, within the row's 52.
            g.setOrigin (area.getPosition().translated (size == 20 ? 0 : 40, 4));
            g.setColour (juce::Colour (0xff2b2b2b));
            // The resizer is drawn without the window it would normally sit on, so a dark square
            // is laid beneath it.
            g.fillRect (0, 0, size, size);
            installedLookAndFeel().drawCornerResizer (g, size, size, false, false);
        }
    });

    return sheet.render();
}

juce::Image scrollBarsEditorsPage()
{
    GallerySheet sheet ("Scroll bars, text editors and file browser", 900, 200);

    sheet.heading ("Scroll bars");
    sheet.row ("vertical idle and under the mouse; horizontal", 110, [] (juce::Graphics& g, juce::Rectangle<int> area) {
        auto& lf = installedLookAndFeel();
        // The bars are passed along as the component being drawn. The thumb's place comes from the
        // numbers in the calls, so no range has to be set on them.
        juce::ScrollBar vertical (true), horizontal (false);
        vertical.setSize (6, 100);
        horizontal.setSize (200, 6);

        for (const auto over : { false, true })
        {
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (area.getPosition().translated (over ? 30 : 0, 4));
            // Keeps the drawing inside the bar's own 6 x 100 pixels, as the component's bounds
            // would if it painted itself.
            g.reduceClipRegion (0, 0, 6, 100);
            // The thumb starts at 20 and is 40 long, so it covers 20 to 60 of the 100 pixel track.
            // The horizontal bar further down has its thumb from 50 to 130 of 200.
            lf.drawScrollbar (g, vertical, 0, 0, 6, 100, true, 20, 40, over, false);
        }

        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (area.getPosition().translated (80, 50));
        g.reduceClipRegion (0, 0, 200, 6);
        lf.drawScrollbar (g, horizontal, 0, 0, 200, 6, false, 50, 80, false, false);
    });

    sheet.heading ("Text editors");
    sheet.row ("enabled, read-only, disabled", 44, [] (juce::Graphics& g, juce::Rectangle<int> area) {
        juce::TextEditor enabled, readOnly, disabled;
        enabled.setText ("Kick 01");
        readOnly.setText ("Read only");
        readOnly.setReadOnly (true);
        disabled.setText ("Disabled");
        disabled.setEnabled (false);

        for (auto* e : { &enabled, &readOnly, &disabled })
            e->setSize (160, 24);

        paintInRow (g, area, { &enabled, &readOnly, &disabled });
    });
    std::shared_ptr<juce::AlertWindow> alert (installedLookAndFeel().createAlertWindow (
        "New folder", "Name of the folder:", "Create", "Cancel", {}, juce::MessageBoxIconType::NoIcon, 2, nullptr));
    // The editor makes the window lay itself out again and grow, so it has to be added before the
    // height is read for the row.
    alert->addTextEditor ("name", "Drums");
    const auto alertHeight = alert->getHeight() + 16;
    sheet.row ("in an alert window: underlined", alertHeight, [alert] (juce::Graphics& g, juce::Rectangle<int> area) {
        paintAt (g, *alert, area.getPosition().translated (0, 8));
    });

    sheet.heading ("File browser");
    sheet.row ("a folder of the computer", 320, [] (juce::Graphics& g, juce::Rectangle<int> area) {
        // Used for its unique path in the temporary folder. A folder is created there in place of
        // a file, which gives the browser known contents on any computer.
        const juce::TemporaryFile folderFile;
        const auto folder = folderFile.getFile();
        folder.createDirectory();
        folder.getChildFile ("Drums").createDirectory();

        // The browser lists names, so a few bytes of content are enough. With "Drums" the folder
        // then holds four entries, the number waited for below.
        for (const auto* name : { "kick.wav", "snare.wav", "hat.wav" })
            folder.getChildFile (name).replaceWithText ("RIFF");

        juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                            folder, nullptr, nullptr);
        browser.setSize (600, 300);

        // The folder is read on a thread of the browser's own.
        const auto rows = [&browser] {
            // The display component is a list unless the browser is made with a tree view. If it
            // were no ListBox, the answer would stay 0 and the wait below would run to its end.
            auto* list = dynamic_cast<juce::ListBox*> (browser.getDisplayComponent());
            return list != nullptr && list->getModel() != nullptr ? list->getModel()->getNumRows() : 0;
        };

        // Runs the message loop so that the scan's results can reach the list, in steps of 20 ms
        // and for 5 s at most. After a time-out the browser is painted with whatever has arrived.
        for (int i = 0; i < 250 && rows() < 4; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        browser.setFileName ("kick.wav");
        paintAt (g, browser, area.getPosition().translated (0, 10));
        // The folder is not empty, so its contents have to be deleted along with it. The temporary
        // file's destructor would delete no more than the path itself.
        folder.deleteRecursively();
    });

    return sheet.render();
}

juce::Image tooltipsTablesPage()
{
    GallerySheet sheet ("Tooltips, level meter and table headers", 860, 200);

    sheet.row ("tooltip", 40, [] (juce::Graphics& g, juce::Rectangle<int> area) {
        const juce::String tip ("Copy the selected samples to the device");
        // Only the size of the bounds is used. The area of 2000 by 2000 is far larger than the
        // tip, so its edges don't get in the way.
        const auto bounds = installedLookAndFeel().getTooltipBounds (tip, {}, { 0, 0, 2000, 2000 });
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (area.getPosition().translated (0, 4));
        installedLookAndFeel().drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
    });
    sheet.row ("long tooltip: balanced lines", 80, [] (juce::Graphics& g, juce::Rectangle<int> area) {
        // Three copies of the sentence make a text too long for one line. It is measured and drawn
        // with the same string, so the bounds fit the lines.
        const auto tip = juce::String::repeatedString ("Sends every selected sample to the first free slot. ", 3);
        const auto bounds = installedLookAndFeel().getTooltipBounds (tip, {}, { 0, 0, 2000, 2000 });
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (area.getPosition().translated (0, 4));
        installedLookAndFeel().drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
    });

    // Each level is captured by value, since the loop variable is gone by the time the sheet
    // renders. The row of 28 leaves 4 pixels above the 18 high meter and 6 below.
    for (const auto level : { 1.0f, 0.5f, 0.07f })
        sheet.row ("level meter at " + juce::String (level), 28, [level] (juce::Graphics& g, juce::Rectangle<int> area) {
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (area.getPosition().translated (0, 4));
            installedLookAndFeel().drawLevelMeter (g, 200, 18, level);
        });

    sheet.row ("table header, sorted by name", 40, [] (juce::Graphics& g, juce::Rectangle<int> area) {
        juce::TableHeaderComponent header;
        header.addColumn ("Name", 1, 220, 0);
        header.addColumn ("Size", 2, 90, 0);
        header.addColumn ("Type", 3, 90, 0);
        header.addColumn ("Modified", 4, 160, 0);
        // The sort mark is set on a column that already exists, so this comes after the addColumn
        // calls. The true means forwards; the next row passes false for the reverse.
        header.setSortColumnId (1, true);
        // As wide as the columns together: 220 + 90 + 90 + 160 = 560. The shorter header below is
        // 220 + 90 = 310 for the same reason.
        header.setSize (560, 24);
        paintAt (g, header, area.getPosition().translated (0, 8));
    });
    sheet.row ("sorted backwards by size", 40, [] (juce::Graphics& g, juce::Rectangle<int> area) {
        juce::TableHeaderComponent header;
        header.addColumn ("Name", 1, 220, 0);
        header.addColumn ("Size", 2, 90, 0);
        header.setSortColumnId (2, false);
        header.setSize (310, 24);
        paintAt (g, header, area.getPosition().translated (0, 8));
    });

    return sheet.render();
}
} // namespace

void addFrameworkComponentPages (std::vector<GalleryPage>& pages)
{
    // The file names must differ from those of the other pages: main deletes an existing file of
    // that name before writing, so a second page with it would replace the first.
    pages.push_back ({ "framework-buttons.png", buttonsPage });
    pages.push_back ({ "alert-windows.png", alertWindowsPage });
    pages.push_back ({ "menus-and-combo-boxes.png", menusPage });
    pages.push_back ({ "scroll-bars-editors-file-browser.png", scrollBarsEditorsPage });
    pages.push_back ({ "tooltips-and-table-headers.png", tooltipsTablesPage });
}
