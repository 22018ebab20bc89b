#pragma once

#include <string>

#include <juce_core/juce_core.h>

// The machine's ID as machine-id(5) stores it: 32 lower-case hexadecimal digits. Empty when the file
// is missing, unreadable or holds anything else ("uninitialized" included).
std::string getMachineGuid();
std::string readMachineId (const juce::File& idFile);

// The anonymous machine key of the usage ping: the first 16 lower-case hexadecimal digits of
// HMAC-SHA256 of the ID under a fixed key of this application, as machine-id(5) asks, so that the
// ID itself never leaves the machine and cannot be matched with other programs' keys. "na" for an
// empty ID.
std::string hashMachineGuid (const std::string& guid);
std::string hashMachineGuid (const std::string& guid, const std::string& applicationKey);

// The build's fixed application key.
const std::string& machineKeyApplicationKey();
