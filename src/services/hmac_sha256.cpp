/*
 * Computes a keyed digest by hashing twice: the key block masked with one constant goes before the
 * message, then the same block masked with another goes before the first digest. No state is kept
 * between calls.
 */
#include "services/hmac_sha256.h"

#include <cstring>
#include <string>

#include <juce_cryptography/juce_cryptography.h>

namespace
{
constexpr size_t blockSize = 64;

std::array<uint8_t, 32> sha256 (const void* data, size_t size)
{
    std::array<uint8_t, 32> digest {};
    const auto raw = juce::SHA256 (data, size).getRawData();
    std::memcpy (digest.data(), raw.getData(), digest.size());
    return digest;
}
} // namespace

std::array<uint8_t, 32> hmacSha256 (std::string_view key, std::string_view message)
{
    // A key longer than a block is replaced by its digest; a shorter one is padded with zeros.
    std::array<uint8_t, blockSize> paddedKey {};
    if (key.size() > blockSize)
    {
        const auto hashed = sha256 (key.data(), key.size());
        std::memcpy (paddedKey.data(), hashed.data(), hashed.size());
    }
    else if (! key.empty())
        std::memcpy (paddedKey.data(), key.data(), key.size());

    std::string inner (blockSize, '\0');
    for (size_t i = 0; i < blockSize; ++i)
        inner[i] = static_cast<char> (paddedKey[i] ^ 0x36);
    // The view's own length is used, so a message with zero bytes in it is hashed whole.
    inner.append (message);
    const auto innerDigest = sha256 (inner.data(), inner.size());

    std::string outer (blockSize, '\0');
    for (size_t i = 0; i < blockSize; ++i)
        outer[i] = static_cast<char> (paddedKey[i] ^ 0x5c);
    // The digest goes in as raw bytes, not as hex text, so the outer hash covers 64 + 32 = 96
    // bytes.
    outer.append (reinterpret_cast<const char*> (innerDigest.data()), innerDigest.size());
    return sha256 (outer.data(), outer.size());
}
