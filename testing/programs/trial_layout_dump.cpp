#include "testing/programs/trial_layout_dump.h"

#include <memory>
#include <utility>
#include <cxxabi.h>

#include "explorers/computer_file_browser_component.h"
#include "explorers/computer_file_list_component.h"
#include "explorers/ferrin_queue_list_box.h"
#include "explorers/fs_data_list.h"
#include "explorers/machine_file_table_list_component.h"

namespace ferrin::testing
{
namespace
{
juce::String className (const juce::Component& c)
{
    const auto* mangled = typeid (c).name();
    int status = 0;
    std::unique_ptr<char, decltype (&std::free)> demangled (abi::__cxa_demangle (mangled, nullptr, nullptr, &status), &std::free);
    return status == 0 && demangled != nullptr ? juce::String (demangled.get()) : juce::String (mangled);
}

juce::var rectangle (juce::Rectangle<int> r)
{
    return juce::Array<juce::var> { r.getX(), r.getY(), r.getWidth(), r.getHeight() };
}

// The text of one table row, cell by cell in the order of the visible columns, where the table is
// one whose rows the run reads; empty otherwise.
juce::Array<juce::var> rowCells (juce::TableListBox& table, int row)
{
    juce::Array<juce::var> cells;
    auto& header = table.getHeader();
    const auto columns = header.getNumColumns (true);
    if (auto* queue = dynamic_cast<FerrinQueueListBox*> (&table))
    {
        for (int i = 0; i < columns; ++i)
            cells.add (queue->getCellText (row, header.getColumnIdOfIndex (i, true)));
        return cells;
    }
    if (dynamic_cast<ComputerFileListComponent*> (&table) != nullptr)
    {
        FolderListing::FileInfo entry;
        if (auto* browser = table.findParentComponentOfClass<ComputerFileBrowserComponent>(); browser != nullptr && browser->getListing().getFileInfo (row, entry))
            cells.add (entry.filename);
        return cells;
    }
    if (auto* machine = dynamic_cast<MachineFileTableListComponent*> (&table))
    {
        const auto rows = machine->getRows();
        if (row < (int) rows.size())
        {
            const auto& entry = rows[(size_t) row];
            cells.add (entry.name, entry.isDirectory ? "folder" : "file", (int) entry.size);
        }
        return cells;
    }
    if (auto* slots = dynamic_cast<FsDataList*> (&table))
    {
        if (const auto entry = slots->getEntry (row))
            cells.add (entry->slot, entry->name, entry->inUse ? "occupied" : "empty", entry->size);
        return cells;
    }
    if (auto* model = table.getModel())
        for (int i = 0; i < columns; ++i)
            cells.add (model->getCellTooltip (row, header.getColumnIdOfIndex (i, true)));
    return cells;
}

// Rows inside the list's own bounds, also while a page slid out of view clips them away.
juce::var tableRows (juce::ListBox& list, juce::Rectangle<int> visibleOnScreen)
{
    juce::Array<juce::var> rows;
    auto* table = dynamic_cast<juce::TableListBox*> (&list);
    const auto count = list.getModel() != nullptr ? list.getModel()->getNumRows() : 0;
    // Only the rows around the scrolled-to place: a listing of 100,000 entries costs what it shows.
    const auto rowHeight = juce::jmax (1, list.getRowHeight());
    const auto first = list.getViewport() != nullptr ? list.getViewport()->getViewPositionY() / rowHeight : 0;
    const auto last = juce::jmin (count, first + list.getHeight() / rowHeight + 2);
    for (int row = juce::jmax (0, first - 1); row < last; ++row)
    {
        const auto local = list.getRowPosition (row, true);
        const auto inList = list.localAreaToGlobal (local).getIntersection (list.getScreenBounds());
        if (inList.isEmpty())
            continue;
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("row", row);
        entry->setProperty ("bounds", rectangle (inList));
        entry->setProperty ("visible", rectangle (inList.getIntersection (visibleOnScreen)));
        entry->setProperty ("selected", list.isRowSelected (row));
        if (table != nullptr)
            entry->setProperty ("cells", rowCells (*table, row));
        else if (list.getModel() != nullptr)
            entry->setProperty ("cells", juce::var (juce::Array<juce::var> { juce::var (list.getModel()->getTooltipForRow (row)) }));
        rows.add (juce::var (entry));
    }
    return rows;
}

juce::String textOf (juce::Component& c)
{
    if (auto* button = dynamic_cast<juce::Button*> (&c))
        return button->getButtonText();
    if (auto* label = dynamic_cast<juce::Label*> (&c))
        return label->getText();
    if (auto* combo = dynamic_cast<juce::ComboBox*> (&c))
        return combo->getText();
    if (auto* editor = dynamic_cast<juce::TextEditor*> (&c))
        return editor->getText();
    return {};
}

void describe (juce::Component& c, const juce::String& path, juce::Rectangle<int> clip, juce::MemoryOutputStream& out)
{
    if (! c.isVisible())
        return;
    const auto screen = c.getScreenBounds();
    const auto visible = screen.getIntersection (clip);

    auto* entry = new juce::DynamicObject();
    entry->setProperty ("path", path);
    entry->setProperty ("class", className (c));
    entry->setProperty ("name", c.getName());
    entry->setProperty ("id", c.getComponentID());
    entry->setProperty ("text", textOf (c));
    if (auto* handler = c.getAccessibilityHandler())
    {
        entry->setProperty ("title", handler->getTitle());
        // A highlighted menu item takes the accessibility focus and reads as selected.
        entry->setProperty ("highlighted", handler->getCurrentState().isSelected());
        if (auto* value = handler->getValueInterface())
            entry->setProperty ("value", value->getCurrentValueAsString());
    }
    entry->setProperty ("bounds", rectangle (screen));
    entry->setProperty ("visible", rectangle (visible));
    entry->setProperty ("enabled", c.isEnabled());
    entry->setProperty ("focused", c.hasKeyboardFocus (false));
    if (auto* toggle = dynamic_cast<juce::Button*> (&c); toggle != nullptr && toggle->getClickingTogglesState())
        entry->setProperty ("on", toggle->getToggleState());
    if (auto* list = dynamic_cast<juce::ListBox*> (&c))
        entry->setProperty ("rows", tableRows (*list, visible));
    out << juce::JSON::toString (juce::var (entry), true) << "\n";

    for (int i = 0; i < c.getNumChildComponents(); ++i)
        describe (*c.getChildComponent (i), path + "/" + juce::String (i), visible, out);
}

// The component that holds the keyboard focus, as one entry of class "KeyboardFocus" whose bounds
// are the part of that component that shows on screen (empty for one out of view), and whose
// "focused" object tells its class, name, id and text and the classes of the components it lies in,
// innermost first (none while nothing has the focus). Nested, so that no search for a component by
// its class or name finds this entry in its place. A script checks with it where Tab has gone.
juce::var describeFocus()
{
    juce::Rectangle<int> visible;
    juce::var focusedEntry;
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
    {
        juce::Array<juce::var> within;
        visible = focused->isShowing() ? focused->getScreenBounds() : juce::Rectangle<int>();
        for (auto* parent = focused->getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        {
            within.add (className (*parent));
            visible = visible.getIntersection (parent->getScreenBounds());
        }
        auto* details = new juce::DynamicObject();
        details->setProperty ("class", className (*focused));
        details->setProperty ("name", focused->getName());
        details->setProperty ("id", focused->getComponentID());
        details->setProperty ("text", textOf (*focused));
        details->setProperty ("within", within);
        details->setProperty ("bounds", rectangle (focused->getScreenBounds()));
        focusedEntry = juce::var (details);
    }
    auto* entry = new juce::DynamicObject();
    entry->setProperty ("path", "focus");
    entry->setProperty ("class", "KeyboardFocus");
    entry->setProperty ("bounds", rectangle (visible));
    entry->setProperty ("visible", rectangle (visible));
    entry->setProperty ("focused", focusedEntry);
    return juce::var (entry);
}
} // namespace

LayoutDump::LayoutDump (juce::File file, int intervalMs)
    : target (std::move (file))
{
    startTimer (intervalMs);
}

LayoutDump::~LayoutDump()
{
    stopTimer();
}

juce::String LayoutDump::describeDesktop()
{
    // A stream grows its buffer geometrically: appending to one string would copy it for every line.
    juce::MemoryOutputStream out;
    auto& desktop = juce::Desktop::getInstance();
    // Where the window last saw the pointer, and which buttons (by X number) it counts as held. The window
    // takes in input in the order it was given, so a script that sees the pointer where it last
    // moved it knows that everything it did before has been handled.
    {
        const auto& source = desktop.getMainMouseSource();
        const auto at = source.getScreenPosition().roundToInt();
        auto* pointer = new juce::DynamicObject();
        pointer->setProperty ("path", "pointer");
        pointer->setProperty ("class", "MouseInputSource");
        pointer->setProperty ("bounds", rectangle ({ at.x, at.y, 0, 0 }));
        pointer->setProperty ("visible", rectangle ({ at.x, at.y, 0, 0 }));
        juce::Array<juce::var> held;
        const auto buttons = source.getCurrentModifiers();
        for (const auto& [flag, number] : { std::pair { juce::ModifierKeys::leftButtonModifier, 1 },
                                            std::pair { juce::ModifierKeys::middleButtonModifier, 2 },
                                            std::pair { juce::ModifierKeys::rightButtonModifier, 3 } })
            if (buttons.testFlags (flag))
                held.add (number);
        pointer->setProperty ("down", held);
        out << juce::JSON::toString (juce::var (pointer), true) << "\n";
    }
    out << juce::JSON::toString (describeFocus(), true) << "\n";
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != nullptr && window->isShowing())
            describe (*window, "w" + juce::String (i), window->getScreenBounds(), out);
    return out.toString();
}

void LayoutDump::timerCallback()
{
    const auto text = describeDesktop();
    if (text == lastWritten)
        return;
    // Written beside the target and renamed over it, so that a reader sees the old dump or the new
    // one. File::moveFileTo would not do: it deletes the target before the rename, and a script
    // that read the folder in between found no dump, took that for a closed menu and went on.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    if (temporary.getFile().replaceWithText (text, false, false, "\n") && temporary.overwriteTargetFileWithTemporary())
        lastWritten = text;
}
} // namespace ferrin::testing
