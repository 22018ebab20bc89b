/*
 * Watches the table and its children for double clicks, works out the row under the pointer and
 * calls the model itself where no column lies.
 */
#include "explorers/double_click_beside_columns.h"

DoubleClickBesideColumns::DoubleClickBesideColumns (juce::TableListBox& tableToWatch) : table (tableToWatch)
{
    // Passing true includes nested children, because the clicks land on the row components.
    table.addMouseListener (this, true);
}

DoubleClickBesideColumns::~DoubleClickBesideColumns()
{
    table.removeMouseListener (this);
}

void DoubleClickBesideColumns::mouseDoubleClick (const juce::MouseEvent& event)
{
    auto* model = table.getModel();
    if (model == nullptr || event.eventComponent == nullptr)
        return;

    const auto inTable = event.getEventRelativeTo (&table).getPosition();
    const auto row = table.getRowContainingPosition (inTable.x, inTable.y);
    auto* rowComponent = table.getComponentForRowNumber (row);
    // Events from other children, such as a scroll bar, are dropped even if a row number was
    // found.
    if (rowComponent == nullptr || ! (event.eventComponent == rowComponent || rowComponent->isParentOf (event.eventComponent)))
        return;

    // Over a column the row itself has told the model already.
    if (table.getHeader().getColumnIdAtX (event.getEventRelativeTo (rowComponent).x) != 0)
        return;

    model->cellDoubleClicked (row, 0, event);
}
