/*
 * Reads the product type from a device node, with 0 as the default.
 */
#include "ui/widgets/product_type.h"

#include "state/identifiers.h"

int getProductType (const juce::ValueTree& device)
{
    return static_cast<int> (device.getProperty (IDs::productType, 0));
}
