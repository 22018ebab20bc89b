/*
 * Builds one blank name cell per call and hands it to the caller, who owns it.
 */
#include "explorers/table_small_label_factory.h"

std::unique_ptr<TableSmallLabel> makeTableSmallLabel()
{
    auto label = std::make_unique<TableSmallLabel>();
    label->setText ({}, juce::dontSendNotification);
    label->setHue (9);
    label->row = -1;
    label->showFolderIcon = false;
    label->setInterceptsMouseClicks (false, true);
    return label;
}
