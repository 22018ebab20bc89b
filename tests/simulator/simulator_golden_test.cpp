// The device's answers checked against byte vectors written by hand from the message tables, so
// that a codec fault cannot hide by being the same on both sides. CRC-32 values were taken from an
// independent implementation (zlib started from 0xFFFFFFFF: "abc" 35 9A 67 2F, "a" C5 4A AE 31),
// content hashes from the reference table ("abc" 50 C5 A4 BF).

#include <functional>
#include <optional>

#include "simulator_test_support.h"

using namespace simulator_test;
using ferrin::testing::DeviceSimulator;
using ferrin::testing::SimulatedSlot;
using ferrin::testing::SimulatorConfig;

namespace
{
// A scenario's steps run in order on one device, so a later request may rely on what an earlier
// one left: a handle, a file, a tempo.
struct Step
{
    // Two bytes of sequence number, two bytes that are zero in these requests, the command id at
    // index 4, then the fields. In "00 01 00 00 01" the number is 1 and the command 0x01.
    Bytes request;                 // whole message
    // The answer's own first two bytes, the device's running number, are checked apart and left
    // out here. The command id comes back with its top bit set: 0x01 is answered as 0x81.
    std::optional<Bytes> expected; // the answer from its answered seqNr on; nothing: no answer
};

struct Scenario
{
    const char* name;
    std::function<void (SimulatorConfig&)> configure;
    std::function<void (DeviceSimulator&)> setUp;
    std::vector<Step> steps;
};

const Bytes abcField = cstr ("abc");
const Bytes stereoKey = cstr ("sample_file.interleaved_stereo_support");
const Bytes chunkKey = cstr ("midi.rpc_file_chunk_size_max");

// Handles are numbered from 1 in each scenario's own device, and the vectors spell those numbers
// out. Adding, removing or moving a step that opens a handle changes the numbers in the steps
// after it.
std::vector<Scenario> scenarios()
{
    return {
        { "identity",
          [] (SimulatorConfig& c) {
              c.deviceId = 0x14;
              c.name = "Sim";
              // The ping answer gives the number of ids, then the ids, then the name: 07 followed
              // by seven bytes. The last step needs 0x10 to be absent, since it expects silence.
              c.supportedCommands = { 0x01, 0x02, 0x03, 0x05, 0x06, 0x07, 0x09 };
              c.versionSuffix = "b7";
              c.osVersion = "1.2.3";
              c.machineUid = 0x12345678;
              // Free space is the capacity less what is stored, 0x10000 - 3 = 0xFFFD, and goes out
              // before the capacity, both as eight bytes with the highest first.
              c.storageCapacity = 0x10000;
              // The tempo read expects zeros in the four words that the write does not touch. A
              // tempo travels as 120 units per bpm: 120 * 120 = 14400 = 0x3840.
              c.tempo = {};
          },
          [] (DeviceSimulator& sim) { sim.putSampleFile ("/a", { 'a', 'b', 'c' }); },
          {
              { hex ("00 01 00 00 01"), hex ("00 01 81 14 07 01 02 03 05 06 07 09") + cstr ("Sim") },
              { hex ("00 02 00 00 02"), hex ("00 02 82") + cstr ("b7") + cstr ("1.2.3") },
              { hex ("00 03 00 00 03"), hex ("00 03 83 12 34 56 78") },
              // 3 bytes stored of 0x10000
              { hex ("00 04 00 00 05 01"), hex ("00 04 85 00 | 00 00 00 00 00 00 FF FD | 00 00 00 00 00 01 00 00") },
              { hex ("00 05 00 00 09") + stereoKey, hex ("00 05 89 01 01") },
              { hex ("00 06 00 00 09") + chunkKey, hex ("00 06 89 03 00 00 00 00 00 00 20 00") },
              { hex ("00 07 00 00 09") + cstr ("no.such.key"), hex ("00 07 89 00") },
              // 120 bpm to destination 0, then read back as the first word
              { hex ("00 08 00 00 07 00 00 00 38 40"), hex ("00 08 87 01") },
              { hex ("00 09 00 00 06"), hex ("00 09 86 00 | 00 00 38 40 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00") },
              // not in the supported list: no answer
              { hex ("00 0A 00 00 10 2F 00"), std::nullopt },
          } },
        { "sample file system",
          {},
          [] (DeviceSimulator& sim) {
              // A folder is listed with zero hash and size and the type byte 0x44, 'D'; a file has
              // its content hash, its size and 0x46, 'F'. This folder also serves the create that
              // must fail because the path exists and the delete that succeeds because it is
              // empty.
              sim.addSampleFolder ("/d");
              // The read gets handle 1 and the write handle 2, although handle 1 is closed by
              // then: the closed number is not handed out again, and reading through it is
              // refused. The refused chunk leaves handle 2 open, so the same chunk with CRC 35 9A
              // 67 2F completes the file.
              sim.putSampleFile ("/a", { 'a', 'b', 'c' });
          },
          {
              // folder "d" first, then file "a"
              { hex ("00 10 00 00 10 2F 00"),
                hex ("00 10 90 | 00 00 00 00 00 00 00 00 00 44 64 00 | 50 C5 A4 BF 00 00 00 03 00 46 61 00") },
              { hex ("00 11 00 00 22 2F 61 00"), hex ("00 11 A2 01 00 00 00 03 50 C5 A4 BF") },
              { hex ("00 12 00 00 23 50 C5 A4 BF 00 00 00 03"), hex ("00 12 A3 01 00 00 00 03 50 C5 A4 BF 2F 61 00") },
              { hex ("00 13 00 00 23 50 C5 A4 BF 00 00 00 04"), hex ("00 13 A3 00 00 00 00 00 00 00 00 00 00") },
              { hex ("00 14 00 00 30 2F 61 00"), hex ("00 14 B0 01 00 00 00 01 00 00 00 03") },
              // handle 1, length 3, offset 0
              { hex ("00 15 00 00 36 00 00 00 01 00 00 00 03 00 00 00 00"),
                hex ("00 15 B6 01 00 00 00 01 00 00 00 00 | 00 00 00 03 00 00 00 00 35 9A 67 2F 61 62 63") },
              { hex ("00 16 00 00 31 00 00 00 01"), hex ("00 16 B1 00 00 00 00 00 00 00 00") },
              { hex ("00 17 00 00 36 00 00 00 01 00 00 00 03 00 00 00 00"), hex ("00 17 B6 00 00 00 00 01 00 00 00 00") + cstr ("Invalid handle") },
              { hex ("00 18 00 00 40 00 00 00 03 2F 62 00"), hex ("00 18 C0 01 00 00 00 02") },
              // a CRC that does not match: refused, may be sent again
              { hex ("00 19 00 00 46 00 00 00 02 00 00 00 03 00 00 00 00 35 9A 67 30 61 62 63"),
                hex ("00 19 C6 00 00 00 00 00") + cstr ("Checksum mismatch") + hex ("01 00 00 00 00") },
              { hex ("00 1A 00 00 46 00 00 00 02 00 00 00 03 00 00 00 00 35 9A 67 2F 61 62 63"), hex ("00 1A C6 01 00 00 00 00") },
              { hex ("00 1B 00 00 41 00 00 00 02 00 00 00 03"), hex ("00 1B C1 01 00 00 00 00 00 00 00 00") },
              { hex ("00 1C 00 00 11 2F 64 00"), hex ("00 1C 91 00") },
              { hex ("00 1D 00 00 11 2F 65 00"), hex ("00 1D 91 01") },
              { hex ("00 1E 00 00 12 2F 64 00"), hex ("00 1E 92 01") },
              { hex ("00 1F 00 00 21 2F 62 00 2F 63 00"), hex ("00 1F A1 01") },
              { hex ("00 20 00 00 20 2F 63 00"), hex ("00 20 A0 01") },
              { hex ("00 21 00 00 20 2F 63 00"), hex ("00 21 A0 00") },
              { hex ("00 22 00 00 30 2F 63 00"), hex ("00 22 B0 03 00 00 00 00 00 00 00 00") },
              // the raw file system is another one, and empty
              { hex ("00 23 00 00 14 2F 00"), hex ("00 23 94") },
          } },
        { "data store",
          [] (SimulatorConfig& c) {
              // Slot ranges leave out their upper end: asking for 1 to 2 lists slot 1 alone,
              // though both slots exist.
              c.projectSlots = 2;
              c.soundBanks = { "A" };
              c.slotsPerBank = 1;
          },
          [] (DeviceSimulator& sim) {
              sim.setSlot ("/projects", 1, { "P1", { 'a', 'b', 'c' }, 0x0006, true });
              // The flags lack the 0x0004 bit that slot 1 has, so opening this slot for writing
              // and clearing it are both refused. The refused open uses up no handle: the next one
              // that succeeds gets 2.
              sim.setSlot ("/projects", 2, { "", {}, 0x0002, false });
          },
          {
              { hex ("00 30 00 00 53 2F 00 00 00 00 00 00 00 00 00 00"),
                hex ("00 30 D3 01 00 00 00 00 00 00 00 00 00 00 00 02") + cstr ("projects") + hex ("01 01 00 00 00 00")
                    + cstr ("soundbanks") + hex ("01 01 00 00 00 01") },
              { hex ("00 31 00 00 53") + cstr ("/projects") + hex ("00 00 00 01 00 00 00 02 00"),
                hex ("00 31 D3 01 00 00 00 00 00 00 00 00 00 00 00 01") + cstr ("P1") + hex ("00 02 00 00 00 01 00 00 00 03 00 06 01 00") },
              { hex ("00 32 00 00 54") + cstr ("/projects/1") + hex ("00 00 08 00 00"), hex ("00 32 D4 01 00 00 00 01 00 00 00 03 00") },
              { hex ("00 33 00 00 55 00 00 00 01 00 00 00 00"),
                hex ("00 33 D5 01 00 00 00 01 00 00 00 00 00 00 00 00 01 35 9A 67 2F 00 00 00 03 61 62 63") },
              { hex ("00 34 00 00 56 00 00 00 01"), hex ("00 34 D6 01 00 00 00 00 00 00 00 03") },
              { hex ("00 35 00 00 57 00 00 00 03") + cstr ("/projects/2"), hex ("00 35 D7 00") + cstr ("Slot is write protected") },
              { hex ("00 36 00 00 57 00 00 00 01") + cstr ("/soundbanks/A/1"), hex ("00 36 D7 01 00 00 00 02") },
              { hex ("00 37 00 00 58 00 00 00 02 00 00 00 00 C5 4A AE 32 00 00 00 01 61"),
                hex ("00 37 D8 00") + cstr ("Checksum mismatch") + hex ("01") },
              { hex ("00 38 00 00 58 00 00 00 02 00 00 00 00 C5 4A AE 31 00 00 00 01 61"),
                hex ("00 38 D8 01 00 00 00 00 00 00 00 00 00 00 00 00") },
              { hex ("00 39 00 00 59 00 00 00 02 00 00 00 01"), hex ("00 39 D9 01 00 00 00 00 00 00 00 00") },
              { hex ("00 3A 00 00 5B") + cstr ("/projects/1") + cstr ("/soundbanks/A/1"), hex ("00 3A DB 01") },
              { hex ("00 3B 00 00 5C") + cstr ("/projects/2"), hex ("00 3B DC 00") + cstr ("Slot is write protected") },
              { hex ("00 3C 00 00 5E") + cstr ("/projects/1") + cstr ("New"), hex ("00 3C DE 01") },
              { hex ("00 3D 00 00 53") + cstr ("/nope") + hex ("00 00 00 00 00 00 00 00 00"), hex ("00 3D D3 00") + cstr ("No such folder") },
          } },
        { "OS upgrade",
          {},
          {},
          {
              { hex ("00 40 00 00 50 00 00 00 03") + cstr ("sysex") + hex ("00"), hex ("00 40 D0 00 00") },
              { hex ("00 41 00 00 51 35 9A 67 2E 00 00 00 03 00 00 00 00 61 62 63"),
                hex ("00 41 D1 00 00 00 00 02") + cstr ("Invalid checksum") },
              { hex ("00 42 00 00 51 35 9A 67 2F 00 00 00 03 00 00 00 00 61 62 63"), hex ("00 42 D1 00 00 00 03 00 00") },
              { hex ("00 43 00 00 52 01"), hex ("00 43 D2 00 00") },
          } },
    };
}
} // namespace

TEST (SimulatorWireBytes, AnswersMatchTheHandWrittenVectors)
{
    for (const auto& scenario : scenarios())
    {
        SCOPED_TRACE (scenario.name);
        SimulatorConfig config;
        // Calling an empty std::function throws std::bad_function_call, so a scenario without a
        // hook must be skipped here.
        if (scenario.configure)
            scenario.configure (config);
        DeviceSimulator sim (config);
        if (scenario.setUp)
            scenario.setUp (sim);

        // Counts answers, not requests: a step without an answer does not advance it. Being 16
        // bits wide, it wraps from 65535 to 0 just as a two-byte field does.
        uint16_t deviceSeqNr = config.firstDeviceSeqNr;
        for (size_t i = 0; i < scenario.steps.size(); ++i)
        {
            SCOPED_TRACE ("step " + std::to_string (i));
            const auto& step = scenario.steps[i];
            const auto outcome = sim.respondTo (step.request);
            if (! step.expected)
            {
                EXPECT_TRUE (outcome.replies.empty());
                continue;
            }
            // front() on an empty vector is undefined, so the test must stop here when no answer
            // came.
            ASSERT_EQ (outcome.replies.size(), 1u);
            const auto& reply = outcome.replies.front().bytes;
            ASSERT_GE (reply.size(), 2u);
            EXPECT_EQ ((reply[0] << 8) | reply[1], deviceSeqNr++);
            EXPECT_EQ (Bytes (reply.begin() + 2, reply.end()), *step.expected);
        }
    }
}

// One fault is planted per case and the damaged answer compared whole, which shows both the field
// that changes and those that must stay as they were.
TEST (SimulatorWireBytes, FaultsDamageTheFieldsTheyName)
{
    struct Case
    {
        const char* name;
        ferrin::testing::Fault fault;
        Bytes request;
        Bytes expected; // from the answered seqNr on
    };
    // truncated (2) keeps two bytes after the command id. oversized depends on the answer: the
    // ping's count becomes 7 + 2 = 9 with still seven ids behind it, the version gets two extra
    // bytes, and the read announces 3 + 5 = 8 bytes while carrying three. wrongSeqNr turns the
    // answered 00 03 into 80 03 and leaves the fields intact. A refusal gives a zero and the
    // message in the slot clear's answer, but leaves the query's answer without fields.
    const std::vector<Case> cases {
        { "truncated ping", ferrin::testing::Fault::truncated (2), hex ("00 01 00 00 01"), hex ("00 01 81 14 07") },
        { "oversized ping count", ferrin::testing::Fault::oversized (2), hex ("00 01 00 00 01"),
          hex ("00 01 81 14 09 01 02 03 09 30 36 5C") + cstr ("S") },
        { "oversized version: junk after the last field", ferrin::testing::Fault::oversized (2), hex ("00 02 00 00 02"),
          hex ("00 02 82") + cstr ("") + cstr ("9") + hex ("EE EE") },
        { "wrong sequence number", ferrin::testing::Fault::wrongSeqNr(), hex ("00 03 00 00 03"), hex ("80 03 83 00 00 00 07") },
        { "refused query goes out empty", ferrin::testing::Fault::refusal ("no"), hex ("00 04 00 00 09") + stereoKey, hex ("00 04 89") },
        { "refused slot clear", ferrin::testing::Fault::refusal ("busy"), hex ("00 05 00 00 5C") + cstr ("/projects/1"),
          hex ("00 05 DC 00") + cstr ("busy") },
        // handle 1 is "abc": the CRC goes out one too high
        { "bad CRC on a read", ferrin::testing::Fault::badCrc(), hex ("00 06 00 00 36 00 00 00 01 00 00 00 03 00 00 00 00"),
          hex ("00 06 B6 01 00 00 00 01 00 00 00 00 00 00 00 03 00 00 00 00 35 9A 67 30 61 62 63") },
        { "oversized read: size beyond the data", ferrin::testing::Fault::oversized (5), hex ("00 07 00 00 36 00 00 00 01 00 00 00 03 00 00 00 00"),
          hex ("00 07 B6 01 00 00 00 01 00 00 00 00 00 00 00 08 00 00 00 00 35 9A 67 2F 61 62 63") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SimulatorConfig config;
        config.deviceId = 0x14;
        config.name = "S";
        // 0x30 must be listed although no case tests it: the preparation below opens a file with
        // it, and an unlisted command gets no answer.
        config.supportedCommands = { 0x01, 0x02, 0x03, 0x09, 0x30, 0x36, 0x5C };
        config.versionSuffix = "";
        config.osVersion = "9";
        config.machineUid = 7;
        DeviceSimulator sim (config);
        sim.putSampleFile ("/a", { 'a', 'b', 'c' });
        // Number 7F 00 is used by none of the cases. Opening comes before the fault is added, so
        // the preparation itself goes undamaged.
        ASSERT_EQ (sim.respondTo (hex ("7F 00 00 00 30 2F 61 00")).replies.size(), 1u); // opens handle 1
        sim.addFault (c.request[4], c.fault);
        const auto outcome = sim.respondTo (c.request);
        ASSERT_EQ (outcome.replies.size(), 1u);
        const auto& reply = outcome.replies.front().bytes;
        // The first two bytes are skipped since they count the device's answers and this is the
        // second one. The answered number stays in the comparison, as one fault damages it.
        EXPECT_EQ (Bytes (reply.begin() + 2, reply.end()), c.expected);
    }
}
