#pragma once

#include <cstddef>
#include <memory>

#include "ui/widgets/svg_icon.h"

// An icon drawing the SVG data (owned by the caller); no data, or data that is no picture, gives an
// icon that draws nothing.
std::unique_ptr<SvgIcon> makeSvgIcon (const void* svgData, size_t numBytes);

// The picture of the device model of a product type, scaled to fit and centred. A product type
// without a picture gives an icon that draws nothing; the result is never empty.
std::unique_ptr<SvgIcon> makeDeviceIcon (int productType);
