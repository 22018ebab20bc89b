/*
 * Acts as list box and model in one, showing a component for each available remembered connection.
 * Row n is simply child n of the PREVIOUS tree, so the rows are right only while the available
 * entries are sorted to the front and updateContent is called after a change.
 */
#include "pages/connect/previously_used_connections_list_box.h"

#include "pages/connect/connect_previous_connection.h"
#include "pages/connect/previous_connection_component.h"
#include "pages/connect/previous_connection_trees.h"

PreviouslyUsedConnectionsListBox::PreviouslyUsedConnectionsListBox (juce::ValueTree previousNode, juce::ValueTree devicesNode)
    : juce::ListBox ({}, nullptr), previous (std::move (previousNode)), devices (std::move (devicesNode))
{
    setModel (this);
    setRowHeight (80);
}

PreviouslyUsedConnectionsListBox::~PreviouslyUsedConnectionsListBox()
{
    // The rows go before the model they belong to.
    setModel (nullptr);
}

int PreviouslyUsedConnectionsListBox::getNumRows()
{
    return PreviousConnections::countAvailableConnections (previous);
}

// Nothing is painted here, since each row is covered by its own component.
void PreviouslyUsedConnectionsListBox::paintListBoxItem (int, juce::Graphics&, int, int, bool)
{
}

juce::Component* PreviouslyUsedConnectionsListBox::refreshComponentForRow (int row, bool rowSelected, juce::Component* existing)
{
    if (row < 0 || row >= previous.getNumChildren())
    {
        // The model owns the component passed in, so it must be deleted whenever it is not
        // returned.
        delete existing;
        return nullptr;
    }
    auto connection = previous.getChild (row);
    auto* component = dynamic_cast<PreviousConnectionComponent*> (existing);
    // A reused component is pointed at the entry that now sits in this row.
    if (component != nullptr)
        component->setConnection (row, connection);
    else
    {
        delete existing;
        component = new PreviousConnectionComponent (connection, devices);
    }
    component->setChosenByKeys (rowSelected);
    return component;
}

bool PreviouslyUsedConnectionsListBox::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::returnKey) || key.isKeyCode (juce::KeyPress::spaceKey))
    {
        const auto row = getNumSelectedRows() > 0 ? getSelectedRow (0) : 0;
        // With no available entry nothing is connected, yet the key still counts as used.
        if (row < getNumRows())
            connectPreviousConnection (previous.getChild (row), devices, {});
        return true;
    }
    return juce::ListBox::keyPressed (key);
}
