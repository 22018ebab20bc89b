// The OS-upgrade job's image sources: local files and archives, downloads from the loopback test
// server, and archives made to attack whoever unpacks them. Each is checked by the image the
// simulated device received and by what is left on disk.

#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crafted_zip.h"
#include "jobs/computer_to_machine_os_upgrade_job.h"
#include "jobs/job_factory.h"
#include "jobs/private_temp_folder.h"
#include "os_image_bytes.h"
#include "scratch_folder.h"
#include "testing/device_registry_stand_in.h"
#include "testing/job_runner.h"
#include "testing/log_capture.h"
#include "testing/loopback_http_server.h"
#include "testing/message_pump.h"

using ferrin::testing::DeviceRegistryStandIn;
using ferrin::testing::DeviceSimulator;
using ferrin::testing::JobRunner;
using ferrin::testing::LoopbackHttpServer;
using ferrin::testing::OsUpgradeRecord;
using ferrin::testing::waitUntil;
using Response = LoopbackHttpServer::Response;

namespace
{
using Bytes = std::vector<uint8_t>;
// The number the simulated device is registered under and the number the tasks name as their
// destination. The two must agree: a task for device 9, which nothing registers, fails with
// "Couldn't connect to device".
constexpr int upgradeDevice = 5;
// 65536 bytes, applied to downloads and to local images alike. Several expected messages spell out
// 65536 and 65537, so a change here has to be carried into those strings.
constexpr int64_t testCap = 64 * 1024;

// A repeatable pattern, so that a test can compare whole images byte for byte. The seed shifts
// every byte: seed 1 starts 1, 32, 63 and seed 3 starts 3, 34, 65, which keeps contents of
// different seeds apart. Size 0 gives an empty vector.
Bytes imageBytes (size_t size, uint8_t seed)
{
    Bytes bytes (size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t> ((i * 31 + seed) & 0xFF);
    return bytes;
}

// Copies by range and not as a C string, so zero bytes inside an archive or image survive. Server
// bodies and crafted archive entries are given as strings.
std::string asString (const Bytes& bytes)
{
    return { bytes.begin(), bytes.end() };
}

// Copies the block's contents, so the result may outlive the block, as it must when the block is a
// temporary.
Bytes asBytes (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

// A well-formed archive of the given entries, in order.
juce::MemoryBlock zipOf (const std::vector<std::pair<std::string, Bytes>>& entries)
{
    juce::ZipFile::Builder builder;
    // The builder owns each stream it is given and reads it only when the archive is written. The
    // `true` makes the stream keep its own copy of the content, so it does not depend on the entry
    // list staying alive.
    for (const auto& [name, content] : entries)
        builder.addEntry (new juce::MemoryInputStream (content.data(), content.size(), true), 5, name, juce::Time::getCurrentTime());
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

Bytes fileBytes (const juce::File& file)
{
    // A file that is missing or cannot be read leaves the block empty, so comparing the result
    // with non-empty expected content also proves that the file is still there.
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return asBytes (block);
}

// Creates missing parent folders, replaces earlier content and hands the file back, so that a case
// table can write a file and name it as the source in one expression.
juce::File writeFile (const juce::File& file, const Bytes& bytes)
{
    file.getParentDirectory().createDirectory();
    if (bytes.empty())
        file.create(); // replaceWithData would delete it
    else
        file.replaceWithData (bytes.data(), bytes.size());
    return file;
}

// A server that answers at all answers well within the stall limit, however loaded the machine;
// only the stalling cases ask for a short one.
constexpr int answeredStallMs = 20000;
// The expected message of the stalling case contains this number as "for 300 ms", so the two
// change together.
constexpr int shortStallMs = 300;

// Limits small enough for a test to exceed. Only the stall time varies between cases; the body cap
// is the one the expected messages quote.
HttpDownloadLimits testLimits (int stallTimeoutMs = answeredStallMs)
{
    HttpDownloadLimits limits;
    limits.maxBodyBytes = testCap;
    limits.connectTimeoutMs = 5000;
    limits.stallTimeoutMs = stallTimeoutMs;
    limits.maxRedirects = 3;
    return limits;
}

// An upgrade task with the image as its source and the root of the simulated device as its
// destination. It is shared because the test goes on reading status and message after the job has
// ended.
std::shared_ptr<FerrinTask> upgradeTask (const Locurl& source)
{
    return std::make_shared<FerrinTask> (FerrinTaskType::osUpgrade, source, Locurl (upgradeDevice, "/", ".", false, 0), 0, false, false);
}

// One simulated device, a fresh one per run, and a job run to its end.
struct Upgrade
{
    // The constructor runs the whole job, so once an Upgrade exists its task, simulator and
    // registry hold the final state and can be checked straight away. A run that does not end is
    // reported with EXPECT, since a constructor cannot use the fatal ASSERT macros.
    explicit Upgrade (const Locurl& source, HttpDownloadLimits limits = testLimits()) : task (upgradeTask (source))
    {
        registry.addSimulatedDevice (upgradeDevice, sim);
        ComputerToMachineOSUpgradeFerrinJob job (task, registry, limits);
        JobRunner runner;
        EXPECT_TRUE (runner.run (job));
    }

    OsUpgradeRecord received() const { return sim.osUpgrade(); }

    // Declared before the registry it is added to, so it is destroyed after it.
    DeviceSimulator sim;
    DeviceRegistryStandIn registry;
    std::shared_ptr<FerrinTask> task;
};

// Gives each test its own scratch folder, temporary folder for the jobs, log capture and loopback
// server. The constructor's body can already serve `firmwareZip` because members are initialised
// first, in the order of their declaration.
struct OsUpgradeJobTest : ::testing::Test
{
    OsUpgradeJobTest()
    {
        // Deep enough that "../../x.syx" from the jobs' temporary folder still lands in the scratch folder.
        jobTemp = (scratch / "a").getChildFile ("b").getChildFile ("jobtmp");
        // The folder must exist and be set before a test runs a job, because `tempFolderEmpty`
        // looks in this same folder for leftovers.
        jobTemp.createDirectory();
        setJobTempFolder (jobTemp);

        // The download that succeeds. The redirecting and the stalling addresses lead to or carry
        // the same archive, so a failure there comes from the way it is delivered and not from its
        // content.
        server.setResponse ("/fw.zip", Response::ok (asString (asBytes (firmwareZip))));
        server.setResponse ("/readme.zip", Response::ok (asString (asBytes (zipOf ({ { "readme.txt", imageBytes (100, 2) } })))));
        // A redirect given as a path stays on the same host and is followed. The next one reaches
        // the very same server as `localhost` instead of the base address; it could be answered if
        // it were followed, so only the address rule stops it.
        server.setResponse ("/moved.zip", Response::redirect ("/fw.zip"));
        server.setResponse ("/away.zip", Response::redirect ("http://localhost:" + std::to_string (server.port()) + "/fw.zip"));
        // One byte of body with a declared length of 65537: only the declaration is over the cap,
        // so the refusal has to come from the header and not from counting what arrives.
        auto declaredLarge = Response::ok ("x");
        declaredLarge.declaredLength = testCap + 1;
        server.setResponse ("/declared-large.zip", declaredLarge);
        // The opposite case: 65537 bytes really are sent and no length is declared, so the cap can
        // only be noticed while the body arrives.
        auto undeclaredLarge = Response::ok (asString (imageBytes (testCap + 1, 3)));
        undeclaredLarge.declaredLength = -1;
        server.setResponse ("/undeclared-large.zip", undeclaredLarge);
        auto stalling = Response::ok (asString (asBytes (firmwareZip)));
        stalling.delivery = Response::Delivery::stall;
        stalling.trickleBytes = 100;
        server.setResponse ("/stall.zip", stalling);
    }

    // Points the jobs back at the scratch folder's own temporary folder. The members are destroyed
    // after this body, so `scratch` is still valid here.
    ~OsUpgradeJobTest() override { setJobTempFolder (scratch.jobTemp); }

    std::string url (const std::string& path) const { return server.baseUrl() + path; }
    // Counts files and folders directly inside the jobs' folder, so an empty subfolder left behind
    // also fails the check. Hidden files are not counted.
    bool tempFolderEmpty() const { return jobTemp.getNumberOfChildFiles (juce::File::findFilesAndDirectories + juce::File::ignoreHiddenFiles) == 0; }

    ScratchFolder scratch;
    juce::File jobTemp;
    ferrin::testing::ScopedLogCapture log;
    // 5000 patterned bytes whose first 7 are replaced by an OS image header for the simulator's
    // own model, which makes this the image the job accepts.
    const Bytes image = asOsImage (imageBytes (5000, 1));
    // The image comes second and sits in a subfolder, so the job has to pass over another entry
    // and look below the top level to find it. `image` must stay declared above this member, which
    // is built from it.
    const juce::MemoryBlock firmwareZip = zipOf ({ { "readme.txt", imageBytes (300, 9) }, { "fw/os.syx", image } });
    LoopbackHttpServer server;
};
} // namespace

TEST_F (OsUpgradeJobTest, EachImageSourceSendsItsImageAndLeavesNothingBehind)
{
    const auto syx = writeFile (scratch / "os.syx", image);
    const auto firmware = writeFile (scratch / "firmware.zip", asBytes (firmwareZip));
    // A file of the user's own under the name that unpacking `firmware.zip` next to itself would
    // give the image. Its content is compared at the end of the test.
    const Bytes usersOwn = imageBytes (64, 7);
    const auto besideArchive = writeFile (scratch / "firmware.syx", usersOwn);
    // Named as other systems write names: the archive is still unpacked, never sent as the image.
    const auto upperCase = writeFile (scratch / "FIRMWARE.ZIP", asBytes (zipOf ({ { "README.TXT", imageBytes (200, 5) }, { "FW/OS.SYX", image } })));
    const auto alone = writeFile (scratch / "alone.zip", asBytes (zipOf ({ { "os.syx", image } })));

    struct Case
    {
        std::string name;
        Locurl source;
        Bytes sent;
    };
    const Case cases[] = {
        { "a local .syx", Locurl::fromFile (syx), image },
        { "a local zip holding readme.txt and fw/os.syx", Locurl::fromFile (firmware), image },
        { "an upper-case archive holding an upper-case image", Locurl::fromFile (upperCase), image },
        { "a local zip holding the image alone", Locurl::fromFile (alone), image },
        { "a download holding fw/os.syx", Locurl::fromString (url ("/fw.zip")), image },
        { "a download through a redirect", Locurl::fromString (url ("/moved.zip")), image },
    };
    // Each case gets a new simulator and registry, so the received image and the call count belong
    // to that case alone.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Upgrade upgrade (c.source);
        EXPECT_EQ (upgrade.task->status.load(), FerrinTaskStatus::done);
        EXPECT_EQ (upgrade.task->getMessage(), "");
        EXPECT_EQ (upgrade.received().outcome, OsUpgradeRecord::Outcome::finished);
        EXPECT_TRUE (upgrade.received().image == c.sent);
        // A finished upgrade takes the device out of the registry exactly once. Refused images
        // leave this count at 0, as the last test of this file checks.
        EXPECT_EQ (upgrade.registry.removeChildCalls(), 1);
        EXPECT_TRUE (tempFolderEmpty());
    }

    // The sources are as they were, the user's own firmware.syx beside the archive included.
    EXPECT_EQ (fileBytes (syx), image);
    EXPECT_EQ (fileBytes (firmware), asBytes (firmwareZip));
    EXPECT_EQ (fileBytes (besideArchive), usersOwn);
}

TEST_F (OsUpgradeJobTest, TheDeclaredLengthOfADownloadIsTheTasksTotal)
{
    Upgrade upgrade (Locurl::fromString (url ("/fw.zip")));
    // The total is the size of the archive as it travels, not of the image inside it.
    EXPECT_EQ (upgrade.task->totalSize.load(), firmwareZip.getSize());
    // One HEAD and then one GET, with nothing asked twice. The cancel test relies on this pair to
    // tell that the body was requested.
    EXPECT_EQ (server.requestMethods(), (std::vector<std::string> { "HEAD", "GET" }));
}

TEST_F (OsUpgradeJobTest, DownloadsThatFailSendNothing)
{
    // The same server under another host name, so a request that wrongly got through would show up
    // among its request targets.
    const auto otherHost = "http://localhost:" + std::to_string (server.port()) + "/fw.zip";
    struct Case
    {
        std::string name;
        std::string address;
        // A fragment looked for among the logged errors, whereas `shown` is the complete message
        // of the task.
        std::string logged;
        juce::String shown;
        int stallTimeoutMs = answeredStallMs;
    };
    // The cases without a last value use the long stall limit. Only the stalling body gets the 300
    // ms one, so that a slow machine cannot turn another failure into a stall.
    const Case cases[] = {
        { "an archive without a .syx", url ("/readme.zip"), "Error could not find a syx", "The downloaded archive holds no .syx OS image" },
        { "a 404", url ("/missing.zip"), "Download failed", "Download failed: Status 404 from " + url ("/missing.zip") },
        { "a body that stalls", url ("/stall.zip"), "Download failed", "Download failed: Nothing arrived from " + url ("/stall.zip") + " for 300 ms", shortStallMs },
        { "a body declared over the cap", url ("/declared-large.zip"), "Download failed", "Download failed: The server declares 65537 bytes, more than the 65536 allowed" },
        { "a body over the cap without a declared length", url ("/undeclared-large.zip"), "Download failed", "Download failed: More than the 65536 bytes allowed arrived" },
        { "a redirect to an address the rule refuses", url ("/away.zip"), "Download failed",
          "Download failed: Refused the redirect from " + url ("/away.zip") + " to " + otherHost },
        { "an http address other than 127.0.0.1", otherHost, "DownloadTask could not be created", "Could not start the download: Refused the address " + otherHost },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Most cases log "Download failed", so a line left from the previous case would satisfy
        // the check below.
        log.sink().clear();
        Upgrade upgrade (Locurl::fromString (c.address), testLimits (c.stallTimeoutMs));
        EXPECT_EQ (upgrade.task->status.load(), FerrinTaskStatus::failed);
        EXPECT_EQ (upgrade.task->getMessage(), c.shown);
        EXPECT_TRUE (log.contains (spdlog::level::err, c.logged));
        EXPECT_EQ (upgrade.received().outcome, OsUpgradeRecord::Outcome::none);
        EXPECT_TRUE (tempFolderEmpty());
    }

    // Neither the refused redirect's target nor the other host was ever asked for.
    server.stop();
    // No case above asks for `/fw.zip` directly, so finding it here could only mean that the
    // redirect was followed or the other host name was accepted.
    for (const auto& target : server.requestTargets())
        EXPECT_NE (target, "/fw.zip");
}

TEST_F (OsUpgradeJobTest, HostileArchivesAreRefusedAndNothingOutsideTheTemporaryFolderIsTouched)
{
    // What a careless extraction into the temporary folder would reach or replace.
    const Bytes victimContent = imageBytes (80, 4);
    // From the jobs' folder `a/b/jobtmp`, the entry `../../x.syx` climbs past `b` and ends at
    // `a/x.syx`, which is this file.
    const auto climbedTo = writeFile ((scratch / "a").getChildFile ("x.syx"), victimContent);
    // The target of two cases: one archive names this path as its entry, the other holds a link
    // that points to it.
    const auto absolute = writeFile (scratch / "victim.syx", victimContent);

    struct Case
    {
        std::string name;
        std::vector<crafted_zip::Entry> entries;
    };
    // The last entry declares 100 bytes while its content is the 5000-byte image, so trusting the
    // declared size would let 50 times as much out. The link's content is the path it points to.
    const Case cases[] = {
        { "an entry climbing out", { { "readme.txt", "hello" }, { "../../x.syx", asString (image) } } },
        { "an absolute entry", { { absolute.getFullPathName().toStdString(), asString (image) } } },
        { "a symbolic link", { { "os.syx", absolute.getFullPathName().toStdString(), true, std::nullopt, true } } },
        { "an entry inflating past its declared size", { { "os.syx", asString (image), true, 100u } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Local and downloaded archives are both tried, since either way has to end in the same
        // refusal.
        for (const bool downloaded : { false, true })
        {
            SCOPED_TRACE (downloaded ? "downloaded" : "local");
            const auto archive = crafted_zip::zip (c.entries);
            Locurl source;
            if (downloaded)
            {
                // Replaces the answer of the previous case at the same address. The length is
                // passed explicitly because the archive's bytes may contain zeros.
                server.setResponse ("/hostile.zip", Response::ok (std::string (static_cast<const char*> (archive.getData()), archive.getSize())));
                source = Locurl::fromString (url ("/hostile.zip"));
            }
            else
            {
                source = Locurl::fromFile (writeFile (scratch / "hostile.zip", asBytes (archive)));
            }

            log.sink().clear();
            Upgrade upgrade (source);
            EXPECT_EQ (upgrade.task->status.load(), FerrinTaskStatus::failed);
            EXPECT_EQ (upgrade.received().outcome, OsUpgradeRecord::Outcome::none);
            // The log may word the refusal in either of two ways, depending on the case, so both
            // are accepted here and in the task's message below.
            EXPECT_TRUE (log.sink().anyContaining ("Refused the archive") || log.sink().anyContaining ("Could not read the OS image"));
            EXPECT_TRUE (upgrade.task->getMessage().startsWith ("The archive") || upgrade.task->getMessage().startsWith ("Refused the archive entry"))
                << upgrade.task->getMessage();
            EXPECT_TRUE (tempFolderEmpty());
        }
    }
    // Checked once after all cases: neither file may have been replaced, whichever archive was
    // tried and however it came in.
    EXPECT_EQ (fileBytes (climbedTo), victimContent);
    EXPECT_EQ (fileBytes (absolute), victimContent);
}

TEST_F (OsUpgradeJobTest, AnImageWithAFlippedBitInItsArchiveNeverReachesTheDevice)
{
    // Every size fits; only the entry's CRC-32 tells that one bit of the image changed.
    const auto stored = asString (imageBytes (5000, 3));
    // The `false` keeps the entry uncompressed, so the image's bytes stand in the archive as they
    // are and can be found there to flip a bit in them. No size changes.
    const auto damaged = crafted_zip::withFlippedBit (crafted_zip::zip ({ { "readme.txt", "notes" }, { "fw/os.syx", stored, false } }), stored, 1234);
    log.sink().clear();
    Upgrade upgrade (Locurl::fromFile (writeFile (scratch / "firmware.zip", asBytes (damaged))));
    EXPECT_EQ (upgrade.task->status.load(), FerrinTaskStatus::failed);
    // The content has no OS image header either, so this message also shows that the checksum is
    // judged before the kind of image.
    EXPECT_TRUE (upgrade.task->getMessage().startsWith ("The archive entry \"fw/os.syx\" is damaged: its CRC-32 is ")) << upgrade.task->getMessage();
    EXPECT_EQ (upgrade.received().outcome, OsUpgradeRecord::Outcome::none);
    // Not even the start request went out, which is stronger than an upgrade that was begun and
    // then given up.
    EXPECT_EQ (upgrade.sim.requestCount (0x50), 0);
    EXPECT_TRUE (tempFolderEmpty());
    // This test creates no such file, so its existence would mean that the damaged image was
    // unpacked beside the archive.
    EXPECT_FALSE ((scratch / "firmware.syx").exists());
}

TEST_F (OsUpgradeJobTest, LocalImagesThatCannotBeSentFailWithTheReasonLogged)
{
    // One byte over the cap, 65537 against 65536: local files are held to the same limit as
    // downloads.
    const auto tooLarge = writeFile (scratch / "large.syx", imageBytes (testCap + 1, 6));
    const auto empty = writeFile (scratch / "empty.syx", {});
    // Here the archive is fine and the image inside it has no bytes, which must be reported like
    // an empty local file.
    const auto emptyInZip = writeFile (scratch / "empty.zip", asBytes (zipOf ({ { "readme.txt", imageBytes (10, 1) }, { "fw/os.syx", {} } })));
    const auto missing = scratch / "missing.syx";
    struct Case
    {
        juce::File file;
        std::string logged;
        juce::String shown;
    };
    const Case cases[] = {
        { missing, "does not exist", "The file " + missing.getFullPathName() + " does not exist" },
        { tooLarge, "more than the", "The file " + tooLarge.getFullPathName() + " holds 65537 bytes, more than the 65536 allowed" },
        { empty, "is empty", "The OS image is empty" },
        { emptyInZip, "is empty", "The OS image is empty" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        log.sink().clear();
        Upgrade upgrade (Locurl::fromFile (c.file));
        EXPECT_EQ (upgrade.task->status.load(), FerrinTaskStatus::failed);
        EXPECT_EQ (upgrade.task->getMessage(), c.shown);
        EXPECT_TRUE (log.sink().anyContaining (c.logged));
        // The file name only narrows the check to the zipped case; the missing file's own case is
        // expected to log these words.
        EXPECT_FALSE (log.sink().anyContaining ("does not exist") && c.file == emptyInZip) << "an empty entry is not a missing file";
        EXPECT_EQ (upgrade.received().outcome, OsUpgradeRecord::Outcome::none);
        EXPECT_TRUE (tempFolderEmpty());
    }
}

TEST_F (OsUpgradeJobTest, ACancelEndsAStalledDownloadAtOnce)
{
    auto limits = testLimits();
    limits.stallTimeoutMs = 60000; // only the cancel can end it
    // Built by hand because `Upgrade` returns only after its job has ended, while this test has to
    // step in during the download.
    DeviceSimulator sim;
    DeviceRegistryStandIn registry;
    registry.addSimulatedDevice (upgradeDevice, sim);
    auto task = upgradeTask (Locurl::fromString (url ("/stall.zip")));
    ComputerToMachineOSUpgradeFerrinJob job (task, registry, limits);

    JobRunner runner;
    runner.start (job);
    // Two requests mean that the HEAD was answered and the GET has reached the server, so the
    // cancel meets the job while it waits for the body.
    ASSERT_TRUE (waitUntil ([&] { return server.requestMethods().size() == 2 && task->status.load() == FerrinTaskStatus::inProgress; }));
    const auto cancelled = std::chrono::steady_clock::now();
    task->stop = true;
    // The time is taken when the status turns to failed, not when the runner has finished, so the
    // runner's own end does not count.
    ASSERT_TRUE (waitUntil ([&] { return task->status.load() == FerrinTaskStatus::failed; }));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - cancelled).count();
    // The job has to be over before the folder is checked and before the job, registry and
    // simulator go out of scope.
    ASSERT_TRUE (runner.waitForEnd (job));

    std::cout << "[ figure   ] a cancel ended the stalled download's job after " << ms << " ms" << std::endl;
    // Within one wait slice of 50 ms; the bound leaves room for a loaded machine.
    EXPECT_LT (ms, 1000);
    EXPECT_EQ (task->getMessage(), "OS Upgrade aborted");
    EXPECT_EQ (sim.osUpgrade().outcome, OsUpgradeRecord::Outcome::none);
    EXPECT_TRUE (tempFolderEmpty());
}

TEST_F (OsUpgradeJobTest, PlacesThatCannotBeReachedFailBeforeAnyImageIsLookedAt)
{
    DeviceSimulator withoutUpgrade;
    // Takes away the three upgrade requests 0x50 to 0x52 and leaves the rest, so the device can be
    // reached but offers no upgrade.
    withoutUpgrade.updateConfig ([] (ferrin::testing::SimulatorConfig& config) {
        std::erase_if (config.supportedCommands, [] (uint8_t id) { return id >= 0x50 && id <= 0x52; });
    });
    DeviceRegistryStandIn registry;
    registry.addSimulatedDevice (upgradeDevice, withoutUpgrade);

    // A valid image for the right model, so the two failures that use it can only come from the
    // destination.
    const auto syx = writeFile (scratch / "os.syx", image);
    // The source names a folder and leaves the file name empty.
    const auto unnamed = std::make_shared<FerrinTask> (FerrinTaskType::osUpgrade, Locurl (1, scratch.folder.getFullPathName(), "", false, 0),
                                                       Locurl (upgradeDevice, "/", ".", false, 0), 0, false, false);
    auto elsewhere = std::make_shared<FerrinTask> (FerrinTaskType::osUpgrade, Locurl::fromFile (syx), Locurl (9, "/", ".", false, 0), 0, false, false);
    const std::pair<std::shared_ptr<FerrinTask>, juce::String> cases[] = {
        { unnamed, "No location data" },
        { elsewhere, "Couldn't connect to device" },
        { upgradeTask (Locurl::fromFile (syx)), "No automatic OS Upgrade support on device" },
    };
    JobRunner runner;
    for (const auto& [task, message] : cases)
    {
        SCOPED_TRACE (message);
        // Goes through the factory instead of constructing the job, which also checks that this
        // task type is mapped to the upgrade job.
        auto job = createJob (task->type, task, registry);
        ASSERT_NE (dynamic_cast<ComputerToMachineOSUpgradeFerrinJob*> (job.get()), nullptr);
        ASSERT_TRUE (runner.run (*job));
        EXPECT_EQ (task->status.load(), FerrinTaskStatus::failed);
        EXPECT_EQ (task->getMessage(), message);
    }
    EXPECT_EQ (withoutUpgrade.requestCount (0x50), 0);
}

// Whatever door an image came through, only the one OS image made for the connected model goes:
// an archive named in capitals was sent as the OS itself ("PK..."), another model's image, the
// first of two images and an archive without an image were all sent.
TEST_F (OsUpgradeJobTest, OnlyAnOsImageForTheConnectedModelIsEverSent)
{
    // Differs from an accepted image in its header's device type, 15 instead of 13, as well as in
    // its pattern; the message names both models.
    const auto otherModel = asOsImage (imageBytes (5000, 2), pebbleOneOsType);
    // Starts with byte 3 where an OS image starts with 0xf0, and is otherwise an ordinary file
    // named .syx.
    const auto notOs = imageBytes (5000, 3);
    const auto readmeOnly = asBytes (zipOf ({ { "README.TXT", imageBytes (300, 9) } }));
    server.setResponse ("/other.zip", Response::ok (asString (asBytes (zipOf ({ { "readme.txt", imageBytes (30, 1) }, { "fw/os.syx", otherModel } })))));
    struct Case
    {
        std::string name;
        Locurl source;
        juce::String shown;
    };
    // In the archive with two images only `a.syx` fits the connected model, yet the job does not
    // choose it: the number of images decides first. The archive named .syx is judged as an image
    // and not unpacked.
    const Case cases[] = {
        { "an upper-case zip holding no image", Locurl::fromFile (writeFile (scratch / "OS_UPPER.ZIP", readmeOnly)), "The archive holds no .syx OS image" },
        { "another model's image", Locurl::fromFile (writeFile (scratch / "pebble.syx", otherModel)),
          "The OS image is for Pebble:One, not for Osprey" },
        { "another model's image, zipped", Locurl::fromFile (writeFile (scratch / "pebble.zip", asBytes (zipOf ({ { "OS.SYX", otherModel } })))),
          "The OS image is for Pebble:One, not for Osprey" },
        { "another model's image, downloaded", Locurl::fromString (url ("/other.zip")), "The OS image is for Pebble:One, not for Osprey" },
        { "a zip holding two images", Locurl::fromFile (writeFile (scratch / "two.zip", asBytes (zipOf ({ { "a.syx", image }, { "b.SYX", otherModel } })))),
          "The archive holds 2 .syx OS images: which one is meant is not known" },
        { "a zip holding no image", Locurl::fromFile (writeFile (scratch / "none.zip", readmeOnly)), "The archive holds no .syx OS image" },
        { "a zip named .syx", Locurl::fromFile (writeFile (scratch / "zipped.syx", readmeOnly)), "The file is not an OS image" },
        { "SysEx data that is no OS image", Locurl::fromFile (writeFile (scratch / "data.syx", notOs)), "The file is not an OS image" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Upgrade upgrade (c.source);
        EXPECT_EQ (upgrade.task->status.load(), FerrinTaskStatus::failed);
        EXPECT_EQ (upgrade.task->getMessage(), c.shown);
        EXPECT_EQ (upgrade.sim.requestCount (0x50), 0);
        EXPECT_EQ (upgrade.received().outcome, OsUpgradeRecord::Outcome::none);
        // The device stays in the registry, because it was never told to restart.
        EXPECT_EQ (upgrade.registry.removeChildCalls(), 0);
        EXPECT_TRUE (tempFolderEmpty());
    }
}
