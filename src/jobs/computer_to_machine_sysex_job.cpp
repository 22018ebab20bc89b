#include "jobs/computer_to_machine_sysex_job.h"

#include <limits>

#include "base/log.h"
#include "jobs/destination_device.h"
#include "jobs/device_job_routines.h"
#include "jobs/job_input_file.h"
#include "jobs/sysex_splitter.h"

namespace
{
// One progress notification per percent: a file of thousands of short messages would otherwise
// flood the message thread with one posted call per message.
constexpr float progressSteps = 100.0f;
} // namespace

ComputerToMachineSysexFerrinJob::ComputerToMachineSysexFerrinJob (std::shared_ptr<FerrinTask> t, DeviceCollectionIfc& r)
    : FerrinJob (std::move (t)), registry (r)
{
}

ComputerToMachineSysexFerrinJob::~ComputerToMachineSysexFerrinJob() = default;

bool ComputerToMachineSysexFerrinJob::prepare()
{
    device = prepareForDestinationDevice (*this, registry);
    if (device.expired())
        return false;
    filePath = task->source.getFullPath();
    return true;
}

bool ComputerToMachineSysexFerrinJob::doWork()
{
    const auto locked = startWorkOnDestinationDevice (*this, device);
    if (locked == nullptr)
        return false;

    // A FIFO, a device file or a huge file is refused before it is opened; a cancel is seen between
    // the steps of the read.
    std::vector<uint8_t> file;
    if (const auto read = readInputFile (computerFileFromPath (filePath), maxFileBytes, file, [this] { return shouldStop(); });
        read.failed())
    {
        ferrin::log::error ("Refused the SysEx file {}: {}", filePath, read.getErrorMessage());
        result = { false, shouldStop() ? juce::String ("Failed to send sysex") : read.getErrorMessage() };
        setTaskProgress (1.0f);
        setStatus (FerrinTaskStatus::failed, result.message);
        return false;
    }

    const auto* bytes = file.data();
    SysexSplitter splitter (bytes, file.size());
    result = { true, {} };
    int messagesSent = 0;
    int lastStep = 0;

    while (const auto span = splitter.next())
    {
        // A MIDI message's size is an int: a longer span cannot be sent whole.
        if (shouldStop() || span->size > static_cast<size_t> (std::numeric_limits<int>::max()))
        {
            result = { false, "Failed to send sysex" };
            break;
        }
        if (! locked->sendRawMidi (juce::MidiMessage (bytes + span->offset, static_cast<int> (span->size))))
        {
            result = { false, "Couldn't get midi" };
            setStatus (FerrinTaskStatus::failed, result.message);
            return false;
        }
        ++messagesSent;

        const auto done = progressFraction (span->offset + span->size, file.size());
        task->progress = done;
        if (const auto step = static_cast<int> (done * progressSteps); step != lastStep)
        {
            lastStep = step;
            task->fireCallbackAsync (&FerrinTask::Listener::progressChanged);
        }
    }

    if (splitter.skippedBytes() > 0)
        ferrin::log::warn ("{} bytes of {} lie outside any SysEx message and were not sent", splitter.skippedBytes(), filePath);
    if (result.ok && messagesSent == 0)
    {
        ferrin::log::error ("{} holds no complete SysEx message", filePath);
        result = { false, "Failed to send sysex" };
    }

    setTaskProgress (1.0f);
    setStatus (result.ok ? FerrinTaskStatus::done : FerrinTaskStatus::failed, result.message);
    return result.ok;
}
