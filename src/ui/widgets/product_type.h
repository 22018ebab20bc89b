#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The product-type number of a DEVICE node of the state tree: its "productType" property as an
// integer; 0 when the node has none (the poller or the connect page has not written it yet) or
// when it is not a number.
int getProductType (const juce::ValueTree& device);
