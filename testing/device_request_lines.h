#pragma once

// The file-system and data-store requests a simulated device received, one readable line each, in
// the order they arrived; every other request (handshake, queries, pings) is left out. Paths are
// the bytes the device received (its character set).
//
//     EXPECT_EQ (ferrin::testing::requestLines (sim.requests()),
//                (std::vector<std::string> { "ReadDir /a", "DeleteFile /a/x.wav", "DeleteDir /a" }));
//
// Raw file-system requests read "RawReadDir", "RawDeleteFile" and so on; a rename reads
// "Rename <old> -> <new>", a data listing "DataList <folder> <from>..<to>".

#include <string>
#include <vector>

#include "testing/device_simulator/simulator_core.h"

namespace ferrin::testing
{
std::vector<std::string> requestLines (const std::vector<LoggedRequest>& log);
} // namespace ferrin::testing
