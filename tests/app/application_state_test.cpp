/*
 * Checks that addStateTreeChildren fills an empty tree with seven child nodes in a fixed order and
 * with their starting values.
 */
#include <gtest/gtest.h>

#include "app/application_state.h"
#include "state/identifiers.h"

TEST (ApplicationState, TreeChildrenInOrder)
{
    juce::ValueTree tree (IDs::TREE);
    juce::UndoManager undo;
    addStateTreeChildren (tree, &undo);
    const juce::Identifier expected[] { IDs::DEVICES, IDs::COLUMNS, IDs::SELECTION, IDs::AUDIOPREVIEW, IDs::CURRENTPAGE, IDs::APPLICATIONSTATUS, IDs::LEGACYSYX };
    // ASSERT stops the test on a wrong count, so the loop below compares only children that exist.
    ASSERT_EQ (tree.getNumChildren(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (tree.getChild (i).getType(), expected[i]);
    EXPECT_EQ ((int) tree.getChildWithName (IDs::CURRENTPAGE)[IDs::page], 0);
    EXPECT_FALSE ((bool) tree.getChildWithName (IDs::APPLICATIONSTATUS)[IDs::wasSuspendedAndResumed]);
    EXPECT_EQ (tree.getChildWithName (IDs::LEGACYSYX)[IDs::osPath].toString(), "");
}
