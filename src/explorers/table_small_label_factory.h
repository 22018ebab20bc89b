#pragma once

#include "ui/widgets/table_small_label.h"

#include <memory>

// The name cell of every explorer table, blank: hue 9, no row yet, a file. Clicks on the label
// itself fall through to the table row; its text editor, once shown, still takes them.
std::unique_ptr<TableSmallLabel> makeTableSmallLabel();
