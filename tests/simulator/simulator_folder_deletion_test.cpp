/*
 * Deletes folders on a simulated device through raw and sample requests, with
 * deletesFoldersWithContent off and on, and checks which folders are left.
 */
#include "simulator_test_support.h"

using ferrin::testing::DeviceSimulator;
using ferrin::testing::SimulatorConfig;
using simulator_test::ask;

namespace
{
uint8_t deleteDir (DeviceSimulator& sim, bool raw, const std::string& path)
{
    if (raw)
        return ask<norvane::MidiRpcFsRawDeleteDirResponse> (sim, norvane::MidiRpcFsRawDeleteDirRequest (path)).ok;
    return ask<norvane::MidiRpcFsSampleDeleteDirResponse> (sim, norvane::MidiRpcFsSampleDeleteDirRequest (path)).ok;
}
} // namespace

TEST (SimulatorFolderDeletion, FoldersWithContentGoOnlyWhereTheDeviceDeletesThem)
{
    for (const bool raw : { false, true })
        for (const bool withContent : { false, true })
        {
            SCOPED_TRACE (std::string (raw ? "raw" : "sample") + (withContent ? ", deletes folders with content" : ""));
            SimulatorConfig config;
            config.deletesFoldersWithContent = withContent;
            DeviceSimulator sim (config);
            // Putting a file also makes the folders above it, so the test creates no folder by
            // itself.
            const auto put = [&] (const std::string& path) { return raw ? sim.putRawFile (path, { 1 }) : sim.putSampleFile (path, { 1 }); };
            const auto isFolder = [&] (const std::string& path) { return raw ? sim.isRawFolder (path) : sim.isSampleFolder (path); };
            ASSERT_TRUE (put ("/a/b/x.wav"));
            ASSERT_TRUE (put ("/a/y.wav"));
            ASSERT_TRUE (put ("/ab/z.wav")); // shares the prefix, is not inside

            // The setting decides for the whole tree: /a goes together with /a/b, or the request
            // is refused and both stay.
            EXPECT_EQ (deleteDir (sim, raw, "/a"), withContent ? 1 : 0);
            EXPECT_EQ (isFolder ("/a"), ! withContent);
            EXPECT_EQ (isFolder ("/a/b"), ! withContent);
            EXPECT_TRUE (isFolder ("/ab"));
            // The root is refused even when folders with content may go, and a missing folder is a
            // refusal too, not a success.
            EXPECT_EQ (deleteDir (sim, raw, "/"), 0);
            EXPECT_EQ (deleteDir (sim, raw, "/missing"), 0);
        }
}
