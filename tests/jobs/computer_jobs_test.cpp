/*
 * Runs the copy, move, split and sum jobs on real files in a temporary folder and checks what they
 * leave behind. A test writes its source files, describes the work in a FerrinTask, hands that to
 * a job and lets the runner carry it through. The task is shared by test and job, so status,
 * message and progress are read from it afterwards. Where a job must leave the disk alone, the
 * folder's content is compared before and after. A subclass of the job steps in between preparing
 * and working, to note the task's state or to cancel it there.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include "jobs/computer_audio_channel_jobs.h"
#include "jobs/computer_file_jobs.h"
#include "testing/audio_fixtures.h"
#include "testing/job_runner.h"
#include "testing/task_listener_log.h"

using ferrin::testing::JobRunner;
using ferrin::testing::TaskCall;
using ferrin::testing::TaskListenerLog;

namespace
{
// GoogleTest builds a new fixture for each test, so every test starts with an empty folder and its
// own runner.
struct ComputerJobsTest : ::testing::Test
{
    // The folder's path is set by its member initialiser before this body runs. An ASSERT macro
    // cannot be used in a constructor, so a failure is recorded here and the test goes on.
    ComputerJobsTest() { EXPECT_TRUE (folder.createDirectory()); }
    ~ComputerJobsTest() override { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // The destination may be left out for split and sum, which write beside their source.
    std::shared_ptr<FerrinTask> task (int type, const juce::File& source, const juce::File& destination = {})
    {
        return std::make_shared<FerrinTask> (type, Locurl::fromFile (source), Locurl::fromFile (destination), 0, false, false);
    }

    // Every file under the folder with its content, to show that nothing changed.
    juce::StringArray snapshot() const
    {
        juce::StringArray entries;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        {
            const auto& f = entry.getFile();
            // A folder is entered as "out/" and a file as "a.wav=a", so a changed byte, a new name
            // or a file turned into a folder each alter the list.
            entries.add (f.getRelativePathFrom (folder) + (f.isDirectory() ? juce::String ("/") : "=" + f.loadFileAsString()));
        }
        // The iterator promises no order, and two snapshots are compared entry by entry.
        entries.sort (false);
        return entries;
    }

    // A name of its own: test processes run side by side.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("computer_jobs_" + juce::Uuid().toString());
    JobRunner runner;
};

// The two channels hold different constant levels, 0.5 and -0.25.
juce::AudioBuffer<float> stereo (int frames = 100)
{
    return ferrin::testing::makeAudio (2, frames, [] (int channel, int) { return channel == 0 ? 0.5f : -0.25f; });
}

// Returns false when no writer can be made or the samples cannot be written.
bool writeAiffFile (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    juce::AiffAudioFormat format;
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (file);
    const auto channels = static_cast<unsigned> (audio.getNumChannels());
    // The writer takes the stream over only when it is created; on null the stream still belongs
    // to this function.
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), 44100, channels, 16, {}, 0));
    if (writer == nullptr)
        return false;
    // From here the writer deletes the stream, so the unique_ptr has to let go of it or it would
    // be deleted twice.
    stream.release();
    // The writer is destroyed as the function returns, which finishes the file before a caller
    // opens it.
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// Gives -1 for a file that is missing or cannot be read as audio, so a comparison with 1 or 2
// fails without a null reader being used.
int channelsOf (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    return reader == nullptr ? -1 : (int) reader->numChannels;
}

// Notes what the prepare step left in the task (listener calls arrive later, when it may have
// changed again) and can cancel the task as the work step begins.
template <class Job>
struct Observed : Job
{
    using Job::Job;
    // The runner reaches this override once preparing is over. The notes are taken first, then the
    // stop flag is set, and only then does the real work begin, so the work sees the cancel from
    // its first step.
    bool doWork() override
    {
        messageAfterPrepare = this->task->getMessage();
        statusAfterPrepare = this->task->status;
        if (cancelInWork)
            this->task->stop = true;
        return Job::doWork();
    }
    bool cancelInWork = false;
    juce::String messageAfterPrepare;
    // Stays -1 if the work step is never reached.
    int statusAfterPrepare = -1;
};

// Any type other than move gets the copy job, so callers pass the same type they gave the task.
std::unique_ptr<FerrinJob> transferJob (int type, std::shared_ptr<FerrinTask> task)
{
    if (type == FerrinTaskType::move)
        return std::make_unique<ComputerToComputerMoveFerrinJob> (std::move (task));
    return std::make_unique<ComputerToComputerFerrinJob> (std::move (task));
}

// The flag is set on the job and not on the task: a task stopped this early would not get past its
// start.
template <class Job>
std::unique_ptr<Observed<Job>> cancelledInWork (std::shared_ptr<FerrinTask> task)
{
    auto job = std::make_unique<Observed<Job>> (std::move (task));
    job->cancelInWork = true;
    return job;
}
} // namespace

// Copy and move share one run of checks; they differ in whether the source remains and in the
// message shown while preparing.
TEST_F (ComputerJobsTest, CopyAndMoveAFile)
{
    for (const bool move : { false, true })
    {
        SCOPED_TRACE (move ? "move" : "copy");
        const auto source = file (move ? "moved.wav" : "copied.wav");
        const auto destination = file ("out").getChildFile (source.getFileName());
        ASSERT_TRUE (source.replaceWithText ("sample bytes"));
        ASSERT_TRUE (destination.getParentDirectory().createDirectory());

        const auto t = task (move ? FerrinTaskType::move : FerrinTaskType::copy, source, destination);
        // Attached before the run, so that no call of the job is missed.
        TaskListenerLog log (t);
        std::unique_ptr<FerrinJob> job;
        // The two observed jobs are different types, and FerrinJob does not have their notes. The
        // message is copied out in each branch before the job is kept as a plain FerrinJob.
        juce::String preparing;
        if (move)
        {
            auto observed = std::make_unique<Observed<ComputerToComputerMoveFerrinJob>> (t);
            ASSERT_TRUE (runner.run (*observed));
            preparing = observed->messageAfterPrepare;
            job = std::move (observed);
        }
        else
        {
            auto observed = std::make_unique<Observed<ComputerToComputerFerrinJob>> (t);
            ASSERT_TRUE (runner.run (*observed));
            preparing = observed->messageAfterPrepare;
            job = std::move (observed);
        }

        EXPECT_EQ (t->status, FerrinTaskStatus::done);
        EXPECT_EQ (t->getMessage(), "");
        // Progress ends at 0 for these jobs, unlike split and sum, which end at 1.
        EXPECT_EQ (t->progress, 0.0f);
        EXPECT_EQ (destination.loadFileAsString(), "sample bytes");
        // A copy leaves the source in place, a move takes it away.
        EXPECT_EQ (source.existsAsFile(), ! move);
        EXPECT_EQ (preparing, move ? "Preparing move" : "Preparing copy");
        EXPECT_EQ (log.count (TaskCall::progressChanged), 1);
        EXPECT_EQ (log.count (TaskCall::finished), 2);
    }
}

// A refused transfer must fail with its message and leave both the source and whatever is at the
// destination as they were.
TEST_F (ComputerJobsTest, CopyAndMoveRefuseAndKeepEveryFile)
{
    ASSERT_TRUE (file ("a.wav").replaceWithText ("a"));
    ASSERT_TRUE (file ("taken.wav").replaceWithText ("user's own"));
    ASSERT_TRUE (file ("folder.wav").createDirectory());
    const auto vanished = file ("vanished.wav");
    ASSERT_TRUE (vanished.replaceWithText ("v"));
    // The place is taken while the file exists and the file is deleted afterwards, so the job
    // meets a source that was there when the task was described.
    const auto vanishedPlace = Locurl::fromFile (vanished);
    ASSERT_TRUE (vanished.deleteFile());

    const struct
    {
        const char* what;
        Locurl source;
        Locurl destination;
        const char* message;
    } cases[] = {
        { "a file at the destination", Locurl::fromFile (file ("a.wav")), Locurl::fromFile (file ("taken.wav")),
          "A file with the same name already exists in this directory" },
        { "a folder at the destination", Locurl::fromFile (file ("a.wav")), Locurl::fromFile (file ("folder.wav")),
          "A file with the same name already exists in this directory" },
        { "the source onto itself", Locurl::fromFile (file ("a.wav")), Locurl::fromFile (file ("a.wav")),
          "A file with the same name already exists in this directory" },
        { "a source that vanished after queuing", vanishedPlace, Locurl::fromFile (file ("new.wav")),
          "No real location to copy from" },
    };
    // Taken once all files are in place. No run may change anything, so this one snapshot serves
    // all eight: four cases, each as copy and as move.
    const auto before = snapshot();
    for (const auto& c : cases)
        for (const int type : { (int) FerrinTaskType::copy, (int) FerrinTaskType::move })
        {
            SCOPED_TRACE (juce::String (c.what) + (type == FerrinTaskType::move ? " (move)" : " (copy)"));
            const auto t = std::make_shared<FerrinTask> (type, c.source, c.destination, 0, false, false);
            const auto job = transferJob (type, t);
            ASSERT_TRUE (runner.run (*job));
            EXPECT_EQ (t->status, FerrinTaskStatus::failed);
            EXPECT_EQ (t->getMessage(), c.message);
            EXPECT_EQ (snapshot(), before);
        }
}

TEST_F (ComputerJobsTest, ACopyIntoAFolderThatCannotBeWrittenFailsAndSaysWhy)
{
    ASSERT_TRUE (file ("a.wav").replaceWithText ("a"));
    // A regular file where the destination folder, or a folder above it, should be.
    ASSERT_TRUE (file ("not a folder").replaceWithText ("x"));
    // The messages carry the full path in quotes, so the expected text is built from the real
    // folder and not written out.
    const auto notAFolder = file ("not a folder").getFullPathName().quoted();
    struct Destination
    {
        // Where the transfer should go and the exact message it must fail with.
        juce::File file;
        juce::String message;
    };
    // The message names the folder that was wanted and the file that blocks it. For "a.wav" both
    // are "not a folder"; for "sub/a.wav" the wanted folder is "not a folder/sub" while the
    // blocking file is still "not a folder".
    std::vector<Destination> destinations {
        { file ("not a folder").getChildFile ("a.wav"), "Failed to copy. Could not create the folder " + notAFolder + ": a file of that name is in the way" },
        { file ("not a folder").getChildFile ("sub/a.wav"),
          "Failed to copy. Could not create the folder " + file ("not a folder").getChildFile ("sub").getFullPathName().quoted() + ": the file "
              + notAFolder + " is in the way" },
    };
    // Permissions do not hold the superuser back.
    const auto readOnly = file ("read only");
    if (geteuid() != 0)
    {
        ASSERT_TRUE (readOnly.createDirectory());
        // The folder exists here, so the failure comes from its permissions and the message
        // differs from the two above.
        ASSERT_TRUE (readOnly.setReadOnly (true));
        destinations.push_back ({ readOnly.getChildFile ("a.wav"), "Failed to copy. The folder " + readOnly.getFullPathName().quoted() + " cannot be written to" });
    }
    for (const auto& destination : destinations)
        for (const int type : { (int) FerrinTaskType::copy, (int) FerrinTaskType::move })
        {
            SCOPED_TRACE (destination.file.getFullPathName());
            const auto t = task (type, file ("a.wav"), destination.file);
            const auto job = transferJob (type, t);
            ASSERT_TRUE (runner.run (*job));
            EXPECT_EQ (t->status, FerrinTaskStatus::failed);
            EXPECT_EQ (t->getMessage(), destination.message);
            // The source must survive a failed move too, and the next run uses it again.
            EXPECT_EQ (file ("a.wav").loadFileAsString(), "a");
            EXPECT_FALSE (destination.file.exists());
        }
    // Write permission is given back before the fixture deletes the tree. For the superuser the
    // folder was never made.
    readOnly.setReadOnly (false);
}

// One mono file is written per channel under numbers that are still free. With "loop(2).wav"
// taken, the two channels go to "loop(3).wav" and "loop(4).wav".
TEST_F (ComputerJobsTest, SplitWritesTheNextFreeSiblings)
{
    const auto loop = file ("loop.wav");
    ASSERT_TRUE (ferrin::testing::writeWavFile (loop, stereo(), 48000, 16));
    ASSERT_TRUE (file ("loop(2).wav").replaceWithText ("the user's own"));

    const auto t = task (FerrinTaskType::splitChannels, loop);
    Observed<ComputerSplitAudioChannelsJob> job (t);
    // The log is attached before the run, as the first progress call comes when the work step
    // begins.
    TaskListenerLog log (t);
    ASSERT_TRUE (runner.run (job));

    EXPECT_EQ (t->status, FerrinTaskStatus::done);
    EXPECT_EQ (t->progress, 1.0f);
    EXPECT_EQ (job.messageAfterPrepare, "Preparing");
    // The status seen at the start of the work step is still the preparing one.
    EXPECT_EQ (job.statusAfterPrepare, FerrinTaskStatus::preparing);
    // The work step's progress 0, then 1.
    EXPECT_EQ (log.count (TaskCall::progressChanged), 2);
    // The file that already had the number keeps its content.
    EXPECT_EQ (file ("loop(2).wav").loadFileAsString(), "the user's own");
    EXPECT_EQ (channelsOf (file ("loop(3).wav")), 1);
    EXPECT_EQ (channelsOf (file ("loop(4).wav")), 1);
    // Two channels give two files, so the next number stays free.
    EXPECT_FALSE (file ("loop(5).wav").exists());
    EXPECT_EQ (channelsOf (loop), 2);
}

// The new name puts " mono" before the extension: "kick.aif" gives "kick mono.aif". The source
// keeps its two channels.
TEST_F (ComputerJobsTest, SumWritesTheMonoFileBesideTheSource)
{
    const auto kick = file ("kick.aif");
    ASSERT_TRUE (writeAiffFile (kick, stereo()));

    const auto t = task (FerrinTaskType::sumChannels, kick);
    ComputerSumAudioChannelsJob job (t);
    ASSERT_TRUE (runner.run (job));

    EXPECT_EQ (t->status, FerrinTaskStatus::done);
    EXPECT_EQ (t->progress, 1.0f);
    EXPECT_EQ (channelsOf (file ("kick mono.aif")), 1);
    EXPECT_EQ (channelsOf (kick), 2);
}

TEST_F (ComputerJobsTest, SplitAndSumReportTheirFailures)
{
    // The name says audio but the content is text, so the job gets past finding the file and fails
    // when it opens a reader.
    const auto notAudio = file ("notes.wav");
    ASSERT_TRUE (notAudio.replaceWithText ("not audio at all"));
    // Never created, so this source fails before any reader is tried.
    const auto missing = file ("missing.wav");

    const struct
    {
        int type;
        juce::File source;
        const char* message;
        float progress;
    } cases[] = {
        // The routine ends with progress 1 whatever its outcome; a failed row shows no full bar.
        { FerrinTaskType::splitChannels, notAudio, "Could not create reader for file", 0.0f },
        { FerrinTaskType::sumChannels, notAudio, "Could not create file reader.", 0.0f },
        { FerrinTaskType::splitChannels, missing, "No real location to split from", 0.0f },
        { FerrinTaskType::sumChannels, missing, "No real location to sum from", 0.0f },
    };
    // A failed job may not leave a started output file behind, which the comparison after each run
    // would show.
    const auto before = snapshot();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        const auto t = task (c.type, c.source);
        std::unique_ptr<FerrinJob> job;
        if (c.type == FerrinTaskType::splitChannels)
            job = std::make_unique<ComputerSplitAudioChannelsJob> (t);
        else
            job = std::make_unique<ComputerSumAudioChannelsJob> (t);
        ASSERT_TRUE (runner.run (*job));
        EXPECT_EQ (t->status, FerrinTaskStatus::failed);
        EXPECT_EQ (t->getMessage(), c.message);
        EXPECT_EQ (t->progress, c.progress);
        EXPECT_EQ (snapshot(), before);
    }
}

// With the stop flag set before the run, none of the four jobs may prepare or work. The task keeps
// its waiting status and no "copy.wav" or split file appears.
TEST_F (ComputerJobsTest, ACancelBeforeTheStartTouchesNothing)
{
    const auto loop = file ("loop.wav");
    ASSERT_TRUE (ferrin::testing::writeWavFile (loop, stereo(), 48000, 16));
    const auto destination = file ("copy.wav");
    const auto before = snapshot();

    std::vector<std::unique_ptr<FerrinJob>> jobs;
    jobs.push_back (std::make_unique<ComputerToComputerFerrinJob> (task (FerrinTaskType::copy, loop, destination)));
    jobs.push_back (std::make_unique<ComputerToComputerMoveFerrinJob> (task (FerrinTaskType::move, loop, destination)));
    jobs.push_back (std::make_unique<ComputerSplitAudioChannelsJob> (task (FerrinTaskType::splitChannels, loop)));
    jobs.push_back (std::make_unique<ComputerSumAudioChannelsJob> (task (FerrinTaskType::sumChannels, loop)));
    for (auto& job : jobs)
    {
        // The job hands out the shared task, so the flag set here is the one the job reads.
        job->getTask()->stop = true;
        ASSERT_TRUE (runner.run (*job));
        EXPECT_EQ (job->getTask()->status, FerrinTaskStatus::waiting);
        EXPECT_EQ (snapshot(), before);
    }
}

// Copy and move do not stop for a cancel that arrives in the work step: the transfer is completed,
// so no half-written file is left.
TEST_F (ComputerJobsTest, OnceACopyBeginsACancelChangesNothing)
{
    const auto copySource = file ("a.wav");
    ASSERT_TRUE (copySource.replaceWithText ("a"));
    const auto moveSource = file ("b.wav");
    ASSERT_TRUE (moveSource.replaceWithText ("b"));

    std::vector<std::unique_ptr<FerrinJob>> jobs;
    jobs.push_back (cancelledInWork<ComputerToComputerFerrinJob> (task (FerrinTaskType::copy, copySource, file ("a2.wav"))));
    jobs.push_back (cancelledInWork<ComputerToComputerMoveFerrinJob> (task (FerrinTaskType::move, moveSource, file ("b2.wav"))));
    for (auto& job : jobs)
    {
        ASSERT_TRUE (runner.run (*job));
        // The status is done because the file was transferred, while the text shown for the task
        // still says it was cancelled.
        EXPECT_EQ (job->getTask()->status, FerrinTaskStatus::done);
        EXPECT_EQ (job->getTask()->getStatusText(), "Cancelled");
    }
    EXPECT_EQ (file ("a2.wav").loadFileAsString(), "a");
    EXPECT_EQ (file ("b2.wav").loadFileAsString(), "b");
    // The move went all the way, including the removal of its source.
    EXPECT_FALSE (moveSource.exists());
}

// A split or sum reads the whole source: a cancel during the work ends it and leaves no file of it.
TEST_F (ComputerJobsTest, ACancelStopsASplitOrSumAtWork)
{
    const auto loop = file ("loop.wav");
    ASSERT_TRUE (ferrin::testing::writeWavFile (loop, stereo(), 48000, 16));
    const auto before = snapshot();

    std::vector<std::unique_ptr<FerrinJob>> jobs;
    // The same late cancel as for a copy, but these jobs look at the flag while they work.
    jobs.push_back (cancelledInWork<ComputerSplitAudioChannelsJob> (task (FerrinTaskType::splitChannels, loop)));
    jobs.push_back (cancelledInWork<ComputerSumAudioChannelsJob> (task (FerrinTaskType::sumChannels, loop)));
    for (auto& job : jobs)
    {
        ASSERT_TRUE (runner.run (*job));
        // Here the task fails with "Cancelled" as its message, where a cancelled copy ends as
        // done.
        EXPECT_EQ (job->getTask()->status, FerrinTaskStatus::failed);
        EXPECT_EQ (job->getTask()->getMessage(), "Cancelled");
        EXPECT_EQ (snapshot(), before);
    }
}
