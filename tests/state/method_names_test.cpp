/*
 * Checks the mapping from command ids to method names and how the id list of a ping answer becomes
 * one boolean property per method on a device node. Two tables written out here serve as the
 * reference: one from id to name, the other holding the fifty names in list order.
 * methodSupportFromIds splits the names into supported and unsupported; applyMethodSupport then
 * writes them to the node, and removeMethodProperties takes them off again. No device or thread
 * takes part, so results are checked right after each call.
 */
#include <algorithm>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "state/method_names.h"
#include "state/method_support.h"

namespace
{
// Command id of each method name, as the device lists it in its ping answer.
const std::map<int, const char*> methodNameOfId {
    { 0x01, "deviceInfo" },
    { 0x02, "softwareVersion" },
    { 0x03, "deviceMachineUID" },
    { 0x04, "screenshot" },
    { 0x05, "storageSpace" },
    { 0x10, "fsReadDir" },
    { 0x11, "fsCreateDir" },
    { 0x12, "fsDeleteDir" },
    { 0x20, "fsDeleteFile" },
    { 0x21, "fsRenameFile" },
    { 0x22, "fsGetFileInfoFromPath" },
    { 0x23, "fsGetFileInfoFromHashAndSize" },
    { 0x30, "fsOpenFileReader" },
    { 0x31, "fsCloseFileReader" },
    { 0x36, "fsReadFile" },
    { 0x32, "fsReadFileDeprecated" },
    { 0x40, "fsOpenFileWriter" },
    { 0x41, "fsCloseFileWriter" },
    { 0x46, "fsWriteFile" },
    { 0x42, "fsWriteFileDeprecated" },
    { 0x14, "fsRawReadDir" },
    { 0x15, "fsRawCreateDir" },
    { 0x16, "fsRawDeleteDir" },
    { 0x24, "fsRawDeleteFile" },
    { 0x25, "fsRawRenameFile" },
    { 0x26, "fsRawGetFileInfoFromPath" },
    { 0x27, "fsRawGetFileInfoFromHashAndSize" },
    { 0x33, "fsRawOpenFileReader" },
    { 0x34, "fsRawCloseFileReader" },
    { 0x37, "fsRawReadFile" },
    { 0x35, "fsRawReadFileDeprecated" },
    { 0x43, "fsRawOpenFileWriter" },
    { 0x44, "fsRawCloseFileWriter" },
    { 0x47, "fsRawWriteFile" },
    { 0x45, "fsRawWriteFileDeprecated" },
    { 0x50, "osUpgradeStart" },
    { 0x51, "osUpgradeWrite" },
    { 0x52, "osUpgradeEnd" },
    { 0x53, "dataList" },
    { 0x57, "dataWriteOpen" },
    { 0x58, "dataWriteWritePartial" },
    { 0x59, "dataWriteClose" },
    { 0x54, "dataReadOpen" },
    { 0x55, "dataReadReadPartial" },
    { 0x56, "dataReadClose" },
    { 0x5B, "dataCopy" },
    { 0x5A, "dataMove" },
    { 0x5D, "dataSwap" },
    { 0x5C, "dataClear" },
    { 0x5E, "dataRename" },
};

// The order is independent of the ids: storageSpace (0x05) stands before screenshot (0x04) here.
// It matters because unsupported methods are reported and written in this order.
const char* const listOfFifty[] {
    "deviceInfo",
    "softwareVersion",
    "deviceMachineUID",
    "storageSpace",
    "screenshot",
    "fsReadDir",
    "fsCreateDir",
    "fsDeleteDir",
    "fsDeleteFile",
    "fsRenameFile",
    "fsGetFileInfoFromPath",
    "fsGetFileInfoFromHashAndSize",
    "fsOpenFileReader",
    "fsCloseFileReader",
    "fsReadFile",
    "fsReadFileDeprecated",
    "fsOpenFileWriter",
    "fsCloseFileWriter",
    "fsWriteFile",
    "fsWriteFileDeprecated",
    "fsRawReadDir",
    "fsRawCreateDir",
    "fsRawDeleteDir",
    "fsRawDeleteFile",
    "fsRawRenameFile",
    "fsRawGetFileInfoFromPath",
    "fsRawGetFileInfoFromHashAndSize",
    "fsRawOpenFileReader",
    "fsRawCloseFileReader",
    "fsRawReadFile",
    "fsRawReadFileDeprecated",
    "fsRawOpenFileWriter",
    "fsRawCloseFileWriter",
    "fsRawWriteFile",
    "fsRawWriteFileDeprecated",
    "osUpgradeStart",
    "osUpgradeWrite",
    "osUpgradeEnd",
    "dataList",
    "dataWriteOpen",
    "dataWriteWritePartial",
    "dataWriteClose",
    "dataReadOpen",
    "dataReadReadPartial",
    "dataReadClose",
    "dataCopy",
    "dataMove",
    "dataSwap",
    "dataClear",
    "dataRename",
};

juce::ValueTree deviceAfterPing (const std::vector<uint8_t>& ids)
{
    juce::ValueTree device (IDs::DEVICE);
    applyMethodSupport (device, methodSupportFromIds (ids));
    return device;
}

// Sees only real changes, since a ValueTree does not call listeners when a property is set to the
// value it already has. The order of changes is kept, which the write order test depends on.
struct PropertyChangeCounter : juce::ValueTree::Listener
{
    std::vector<juce::Identifier> changes;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override { changes.push_back (property); }
};
} // namespace

TEST (MethodNames, EveryCommandIdMapsByTheTable)
{
    // An int counter, since a uint8_t would wrap from 0xFF to 0 and the loop would never end.
    for (int id = 0; id <= 0xFF; ++id)
    {
        SCOPED_TRACE (id);
        const auto name = rpcMethodIdentifierFromId ((uint8_t) id);
        const auto expected = methodNameOfId.find (id);
        // An id that is not in the table must give a null identifier, so a newly mapped id fails
        // here until it is added above.
        if (expected == methodNameOfId.end())
            EXPECT_TRUE (name.isNull());
        else
            EXPECT_EQ (name.toString(), juce::String (expected->second));
    }
}

TEST (MethodNames, ListOfFiftyIsInItsOwnOrderAndIsExactlyTheNamesWithAnId)
{
    ASSERT_EQ (rpcMethodIds.size(), std::size (listOfFifty));
    for (size_t i = 0; i < rpcMethodIds.size(); ++i)
        EXPECT_EQ (rpcMethodIds[i].toString(), juce::String (listOfFifty[i])) << i;

    std::set<juce::String> fromIds, fromList;
    // insert returns false in second when the name is already there, which catches two ids mapped
    // to one name; the set comparison afterwards could not see that.
    for (int id = 0; id <= 0xFF; ++id)
        if (auto name = rpcMethodIdentifierFromId ((uint8_t) id); name.isValid())
            EXPECT_TRUE (fromIds.insert (name.toString()).second) << "two ids name " << name.toString();
    for (const auto& name : rpcMethodIds)
        fromList.insert (name.toString());
    EXPECT_EQ (fromIds, fromList);
    EXPECT_EQ (fromList.count ("fsRawEnumerateFiles"), 0u);
}

TEST (MethodSupport, PingAnswersSetEveryMethodOfTheList)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> ids;
        std::set<juce::String> supported;
    };
    // No id in the first two cases has a name, so all fifty methods are expected false. 0x99 and
    // 0x00 are likewise skipped without spoiling the ids beside them, and the repeated 0x5E counts
    // once.
    const Case cases[] {
        { "no ids", {}, {} },
        { "ids without a method name", { 0x06, 0x09, 0x13 }, {} },
        { "unknown id ignored", { 0x01, 0x10, 0x99 }, { "deviceInfo", "fsReadDir" } },
        { "duplicates", { 0x5E, 0x5E, 0x00, 0x05 }, { "dataRename", "storageSpace" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto device = deviceAfterPing (c.ids);
        // Unsupported methods are stored as false, not left out, so the count is 50 whatever the
        // answer held.
        EXPECT_EQ (device.getNumProperties(), 50);
        for (const auto& name : rpcMethodIds)
        {
            ASSERT_TRUE (device.hasProperty (name)) << name.toString();
            EXPECT_EQ (device[name], juce::var (c.supported.count (name.toString()) > 0)) << name.toString();
        }
        EXPECT_FALSE (device.hasProperty (IDs::fsRawEnumerateFiles));
    }
}

TEST (MethodSupport, ListsKeepTheirOrders)
{
    // 0x07 has no name, so four ids give three supported methods and leave 50 - 3 = 47. Supported
    // ones follow the answer's order, dataRename first despite its high id; unsupported ones
    // follow the list.
    const auto support = methodSupportFromIds ({ 0x5E, 0x07, 0x01, 0x36 });
    EXPECT_EQ (support.supported, (std::vector<juce::Identifier> { IDs::dataRename, IDs::deviceInfo, IDs::fsReadFile }));
    ASSERT_EQ (support.unsupported.size(), 47u);
    std::vector<juce::Identifier> expected;
    std::copy_if (rpcMethodIds.begin(), rpcMethodIds.end(), std::back_inserter (expected), [] (const auto& name) {
        return name != IDs::dataRename && name != IDs::deviceInfo && name != IDs::fsReadFile;
    });
    EXPECT_EQ (support.unsupported, expected);
}

TEST (MethodSupport, UnsupportedAreWrittenBeforeSupportedAndRepeatsAreSilent)
{
    juce::ValueTree device (IDs::DEVICE);
    device.setProperty (IDs::fsReadDir, true, nullptr);
    PropertyChangeCounter counter;
    device.addListener (&counter);

    const auto support = methodSupportFromIds ({ 0x10, 0x01 });
    applyMethodSupport (device, support);
    ASSERT_EQ (counter.changes.size(), 49u); // fsReadDir was true already
    // The 48 unsupported methods come first as false, then fsReadDir in silence, then deviceInfo,
    // which closes the record because 0x01 came last in the answer.
    EXPECT_EQ (counter.changes.front(), support.unsupported.front());
    EXPECT_EQ (counter.changes.back(), IDs::deviceInfo);

    counter.changes.clear();
    applyMethodSupport (device, support);
    EXPECT_TRUE (counter.changes.empty());

    // deviceInfo stays true and the other 48 stay false, so only fsReadDir, missing from this
    // answer, is reported.
    applyMethodSupport (device, methodSupportFromIds ({ 0x01 }));
    EXPECT_EQ (counter.changes, std::vector<juce::Identifier> { IDs::fsReadDir });
    EXPECT_FALSE ((bool) device[IDs::fsReadDir]);
    device.removeListener (&counter);
}

TEST (MethodSupport, RemovingTakesAllFiftyAndNothingElse)
{
    auto device = deviceAfterPing ({ 0x01, 0x02 });
    device.setProperty (IDs::name, "Brindle", nullptr);
    // The node holds 51 properties before this call, 50 of them methods, supported or not; only
    // the name is left.
    removeMethodProperties (device);
    EXPECT_EQ (device.getNumProperties(), 1);
    EXPECT_TRUE (device.hasProperty (IDs::name));
}
