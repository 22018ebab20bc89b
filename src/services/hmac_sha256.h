#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// HMAC-SHA256 (RFC 2104) over the framework's SHA-256.
std::array<uint8_t, 32> hmacSha256 (std::string_view key, std::string_view message);
