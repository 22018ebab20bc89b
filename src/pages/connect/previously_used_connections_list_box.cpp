#include "pages/connect/previously_used_connections_list_box.h"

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

void PreviouslyUsedConnectionsListBox::paintListBoxItem (int, juce::Graphics&, int, int, bool)
{
}

juce::Component* PreviouslyUsedConnectionsListBox::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    if (row < 0 || row >= previous.getNumChildren())
    {
        delete existing;
        return nullptr;
    }
    auto connection = previous.getChild (row);
    if (auto* component = dynamic_cast<PreviousConnectionComponent*> (existing))
    {
        component->setConnection (row, connection);
        return component;
    }
    delete existing;
    return new PreviousConnectionComponent (connection, devices);
}
