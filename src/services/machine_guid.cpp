/*
 * Turns the ID in /etc/machine-id into a short keyed digest. A file that cannot be read or breaks
 * the expected layout yields an empty string, which hashing maps to "na", so a failed read needs
 * no error path of its own.
 */
#include "services/machine_guid.h"

#include <algorithm>

#include "services/hmac_sha256.h"

#ifndef FERRIN_MACHINE_KEY_APP_KEY
#error "FERRIN_MACHINE_KEY_APP_KEY must give the application key of the machine key"
#endif

namespace
{
constexpr size_t idDigits = 32;
constexpr size_t machineKeyDigits = 16;
} // namespace

std::string readMachineId (const juce::File& idFile)
{
    juce::FileInputStream in (idFile);
    if (! in.openedOk())
        return {};

    // One line of 32 digits; read a little more so that a longer file is seen to be one.
    char buffer[idDigits + 2] {};
    // A failed read can return a negative count; it is clamped before the cast, which would
    // otherwise make it a huge length.
    const auto got = static_cast<size_t> (std::max (0, in.read (buffer, static_cast<int> (sizeof (buffer)))));
    const std::string text (buffer, got);

    if (text.size() != idDigits + 1 || text.back() != '\n')
        return {};
    const auto id = text.substr (0, idDigits);
    const bool hex = std::all_of (id.begin(), id.end(), [] (char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
    return hex ? id : std::string();
}

std::string getMachineGuid()
{
    return readMachineId (juce::File ("/etc/machine-id"));
}

const std::string& machineKeyApplicationKey()
{
    static const std::string key { FERRIN_MACHINE_KEY_APP_KEY };
    return key;
}

std::string hashMachineGuid (const std::string& guid)
{
    return hashMachineGuid (guid, machineKeyApplicationKey());
}

std::string hashMachineGuid (const std::string& guid, const std::string& applicationKey)
{
    if (guid.empty())
        return "na";

    const auto digest = hmacSha256 (applicationKey, guid);
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string key;
    // Each digest byte adds two digits, high half first (0xa7 gives "a7"), so the loop ends after
    // 8 bytes; an odd digit count would overshoot by one.
    for (size_t i = 0; key.size() < machineKeyDigits; ++i)
    {
        key += hexDigits[digest[i] >> 4];
        key += hexDigits[digest[i] & 0x0f];
    }
    return key;
}
