// An OS upgrade of a 16 MiB image through the facade, the job manager and the job, beside the
// device API's upgradeOs called directly, in the same run over the same virtual MIDI ports and
// simulated device. The job adds reading the file, progress notifications and the queue; it
// should cost no more than a few percent of the transfer. The counter "ratio" is the job's time
// divided by the direct call's (the reported time is the job's). Both sides wait in a message loop
// like the application's.

#include <atomic>
#include <chrono>
#include <future>
#include <optional>

#include <benchmark/benchmark.h>

#include "jobs/ferrin_api.h"
#include "support/application_message_loop.h"
#include "testing/job_stack.h"
#include "testing/message_pump.h"

namespace
{
constexpr size_t imageSize = 16 * 1024 * 1024;
constexpr int generousMs = 600000;

std::vector<uint8_t> imageBytes()
{
    std::vector<uint8_t> bytes (imageSize);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t> (i * 131 + (i >> 12));
    return bytes;
}

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void BM_OsUpgrade16MiB (benchmark::State& state)
{
    // Not static: JUCE's singletons must go before the exit handlers run.
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto bytes = imageBytes();
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ferrin_bench_os_" + juce::Uuid().toString() + ".syx");
    file.replaceWithData (bytes.data(), bytes.size());

    ferrin::testing::JobStack stack ({ ferrin::testing::answeredCalls });
    double jobSeconds = 0.0, directSeconds = 0.0;

    // Each side connects the device first (not timed); the sides take turns at going first.
    const auto throughTheManager = [&]() -> std::optional<double> {
        const int device = stack.connectSimulator();
        if (device == 0)
            return std::nullopt;
        const auto start = std::chrono::steady_clock::now();
        stack.api->upgradeOs (Locurl::fromFile (file), device);
        const bool ended = ferrin::bench::runApplicationLoopUntil (
            [&] {
                const auto& tasks = stack.manager().getTasks();
                return ! tasks.empty() && tasks.back()->status.load() >= FerrinTaskStatus::done;
            },
            generousMs);
        const auto seconds = secondsSince (start);
        if (! ended || stack.manager().getTasks().back()->status.load() != FerrinTaskStatus::done)
            return std::nullopt;
        stack.api->clearFinished();
        // The job's removal of the node is posted: it must not take the next node with it.
        ferrin::testing::pumpUntil ([&] { return stack.devices.getNumChildren() == 0; }, generousMs);
        return seconds;
    };
    // On a thread of its own while the message loop runs, as the job's pool thread does.
    const auto directly = [&]() -> std::optional<double> {
        auto locked = stack.registry.getDevice (stack.connectSimulator()).lock();
        if (locked == nullptr)
            return std::nullopt;
        const auto start = std::chrono::steady_clock::now();
        std::atomic<bool> finished { false };
        auto direct = std::async (std::launch::async, [&] {
            const auto result = locked->upgradeOs (bytes, {}, false);
            finished = true;
            // Wakes the loop, as the job's last status report does.
            juce::MessageManager::callAsync ([] {});
            return result;
        });
        ferrin::bench::runApplicationLoopUntil ([&] { return finished.load(); }, generousMs);
        const auto seconds = secondsSince (start);
        const bool ok = direct.get().ok;
        locked.reset();
        stack.unplug();
        ferrin::testing::pumpUntil ([&] { return stack.devices.getNumChildren() == 0; }, generousMs);
        return ok ? std::optional<double> (seconds) : std::nullopt;
    };

    // Two untimed rounds of each side first: the first four or five upgrades in a new process take
    // up to twice as long whichever side makes them (fresh memory on both ends of the link), and
    // one round left the rest to the job, which goes first in the first timed round.
    for (int warmUp = 0; warmUp < 2; ++warmUp)
        if (! throughTheManager() || ! directly())
        {
            state.SkipWithError ("an upgrade did not succeed");
            return;
        }
    int round = 0;
    for (auto _ : state)
    {
        std::optional<double> job, direct;
        if (round++ % 2 == 0)
        {
            job = throughTheManager();
            direct = directly();
        }
        else
        {
            direct = directly();
            job = throughTheManager();
        }
        if (! job || ! direct)
        {
            state.SkipWithError ("an upgrade did not succeed");
            break;
        }
        jobSeconds += *job;
        directSeconds += *direct;
        state.SetIterationTime (*job);
    }

    state.SetBytesProcessed (static_cast<int64_t> (state.iterations() * imageSize));
    state.counters["s_job"] = jobSeconds / static_cast<double> (std::max<int64_t> (1, state.iterations()));
    state.counters["s_direct"] = directSeconds / static_cast<double> (std::max<int64_t> (1, state.iterations()));
    state.counters["ratio"] = directSeconds > 0.0 ? jobSeconds / directSeconds : 0.0;
    file.deleteFile();
}
} // namespace

BENCHMARK (BM_OsUpgrade16MiB)->Unit (benchmark::kSecond)->UseManualTime()->Iterations (16);
