#include <gtest/gtest.h>

#include "testing/job_stack.h"
#include "testing/message_pump.h"

using ferrin::testing::Fault;
using ferrin::testing::FaultPlan;
using ferrin::testing::pumpUntil;
using ferrin::testing::SimulatedSlot;

namespace
{
constexpr uint8_t sampleDeleteFile = 0x20, sampleRename = 0x21;
constexpr uint16_t readWrite = SimulatedSlot::readable | SimulatedSlot::writable;

// The whole stack on virtual MIDI ports, with the product's pacing: every answer arrives long
// before a resend.
struct WholeStack
{
    WholeStack() : stack (timing())
    {
        device = stack.connectSimulator();
    }

    static ferrin::testing::JobStackTiming timing()
    {
        ferrin::testing::JobStackTiming t;
        t.worker = ferrin::testing::answeredCalls;
        return t;
    }

    std::shared_ptr<FerrinTask> task (size_t index)
    {
        if (! pumpUntil ([&] { return stack.manager().getTasks().size() > index; }))
            return {};
        return stack.manager().getTasks()[index];
    }

    bool ends (const std::shared_ptr<FerrinTask>& t)
    {
        return t != nullptr && pumpUntil ([&] {
                   const auto status = t->status.load();
                   return status == FerrinTaskStatus::done || status == FerrinTaskStatus::failed;
               });
    }

    ferrin::testing::JobStack stack;
    int device = 0;
};

void putFolder (ferrin::testing::DeviceSimulator& sim, const std::string& folder, int files)
{
    for (int i = 0; i < files; ++i)
        ASSERT_TRUE (sim.putSampleFile (folder + "/f" + std::to_string (i) + ".wav", { static_cast<uint8_t> (i) }));
}
} // namespace

TEST (DeviceJobsWholeStack, EveryOperationThroughTheFacade)
{
    WholeStack w;
    ASSERT_NE (w.device, 0);
    auto& sim = w.stack.sim;
    putFolder (sim, "/gone", 3);
    putFolder (sim, "/from/kit", 3);
    ASSERT_TRUE (sim.addSampleFolder ("/to"));
    sim.setSlot ("/projects", 1, { "One", { 1 }, readWrite, true });
    sim.setSlot ("/projects", 2, { "Two", { 2 }, readWrite, true });
    sim.setSlot ("/projects", 3, { "Three", { 3 }, readWrite, true });

    auto& api = *w.stack.api;
    const auto at = [&] (const juce::String& path, const juce::String& name, bool folder = false) { return Locurl (w.device, path, name, folder, 0); };
    api.remove (at ("/", "gone", true));
    api.moveOnComputer (at ("/from", "kit", true), at ("/to", "kit", true));
    api.copyData (at ("/projects", "1"), at ("/projects", "5"));
    api.moveData (at ("/projects", "2"), at ("/projects", "6"));
    api.swapData (at ("/projects", "3"), at ("/projects", "7"));
    api.clearData (at ("/projects", "5"));

    for (size_t i = 0; i < 6; ++i)
    {
        const auto t = w.task (i);
        ASSERT_TRUE (w.ends (t)) << i;
        EXPECT_EQ (t->status, FerrinTaskStatus::done) << i << " " << t->getMessage();
    }
    EXPECT_FALSE (sim.isSampleFolder ("/gone"));
    EXPECT_FALSE (sim.isSampleFolder ("/from/kit"));
    EXPECT_TRUE (sim.sampleFile ("/to/kit/f2.wav").has_value());
    EXPECT_EQ (sim.slot ("/projects/1")->name, "One");
    EXPECT_FALSE (sim.slot ("/projects/2")->inUse);
    EXPECT_EQ (sim.slot ("/projects/6")->name, "Two");
    EXPECT_EQ (sim.slot ("/projects/7")->name, "Three");
    EXPECT_FALSE (sim.slot ("/projects/3")->inUse);
    EXPECT_FALSE (sim.slot ("/projects/5")->inUse); // copied, then cleared in queue order
    EXPECT_EQ (w.stack.manager().getTasks()[2]->getName(), "/projects/1 (One)");
}

// The device goes away while a job works through its entries: the job ends Failed with a text that
// says so, at once rather than one give-up per remaining entry, and nothing waits for ever.
TEST (DeviceJobsWholeStack, UnpluggedMidDeleteAndMidMove)
{
    struct Case
    {
        const char* name;
        uint8_t slowedCommand;
        std::function<void (FerrinAPI&, int)> queue;
    };
    const Case cases[] = {
        { "delete", sampleDeleteFile, [] (FerrinAPI& api, int device) { api.remove (Locurl (device, "/", "big", true, 0)); } },
        { "move", sampleRename,
          [] (FerrinAPI& api, int device) { api.moveOnComputer (Locurl (device, "/", "big", true, 0), Locurl (device, "/to", "big", true, 0)); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WholeStack w;
        ASSERT_NE (w.device, 0);
        auto& sim = w.stack.sim;
        putFolder (sim, "/big", 40);
        ASSERT_TRUE (sim.addSampleFolder ("/to"));
        // From the fifth entry on the device takes its time, so the unplug finds the job mid-way.
        sim.addFault (c.slowedCommand, Fault::lateAnswer (200), 5, FaultPlan::everyOccurrence);

        c.queue (*w.stack.api, w.device);
        const auto t = w.task (0);
        ASSERT_TRUE (pumpUntil ([&] { return sim.requestCount (c.slowedCommand) >= 5; }));
        sim.setPresent (false);
        w.stack.unplug();

        ASSERT_TRUE (w.ends (t));
        EXPECT_EQ (t->status, FerrinTaskStatus::failed);
        // The move names the file it was at before the cause.
        EXPECT_TRUE (t->getMessage().endsWith ("Device connection lost")) << t->getMessage();
        EXPECT_LT (sim.requestCount (c.slowedCommand), 40);
        EXPECT_TRUE (sim.isSampleFolder ("/big")); // neither job got to the folder itself
    }
}
