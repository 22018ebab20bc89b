#pragma once

#include <cstdint>

// Display name of a product type; "Undefined" for numbers that name no model.
const char* productTypeName (int productType) noexcept;

// Product type of the device-id byte of a ping answer; 0 for bytes no known model sends.
int productTypeFromDeviceId (uint8_t deviceId) noexcept;
