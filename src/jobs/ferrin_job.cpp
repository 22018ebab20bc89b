#include "jobs/ferrin_job.h"

#include "base/log.h"

FerrinJob::FerrinJob (std::shared_ptr<FerrinTask> t) : juce::ThreadPoolJob (t->getName()), task (std::move (t))
{
    setStatus (FerrinTaskStatus::waiting, {});
}

FerrinJob::~FerrinJob() = default;

bool FerrinJob::shouldStop()
{
    return task->stop.load() || shouldExit();
}

juce::String FerrinJob::explainedFailure (const juce::String& message) const
{
    // What a device operation says when its thread was told to stop is no explanation to the user
    // who cancelled: the row says "Cancelled" in its place, after the job's own words.
    if (! task->stop.load())
        return message;
    return message.replace ("Aborted due to thread exit", "Cancelled").replace ("Ferrin aborted", "Cancelled");
}

void FerrinJob::setStatus (int newStatus, const juce::String& message)
{
    status = newStatus;
    task->setMessage (newStatus == FerrinTaskStatus::failed ? explainedFailure (message) : message);
    if (newStatus == FerrinTaskStatus::failed)
        keepFurthestProgress();
    task->status = newStatus;
    task->fireCallbackAsync (&FerrinTask::Listener::statusChanged);
}

void FerrinJob::keepFurthestProgress()
{
    // A failed attempt after a good part of the work (a retry that failed at once, say) leaves the
    // row at the furthest point the job reached, not at 0 % as if nothing had moved. Nor at 100 %:
    // a step may report the whole done before the failure comes (a check after the transfer), and
    // a full bar on a failed row reads as if everything had arrived.
    const auto furthest = furthestProgress.load() < 1.0f ? furthestProgress.load() : furthestUnfinished.load();
    const auto current = task->progress.load();
    if (current >= 1.0f)
    {
        task->progress = furthest;
        task->fireCallbackAsync (&FerrinTask::Listener::progressChanged);
        return;
    }
    if (current >= furthest)
        return;
    task->progress = furthest;
    task->speed = furthestSpeed.load();
    task->fireCallbackAsync (&FerrinTask::Listener::progressChanged);
    task->fireCallbackAsync (&FerrinTask::Listener::speedChanged);
}

void FerrinJob::noteProgress (float value)
{
    if (value < 1.0f && value > furthestUnfinished.load())
        furthestUnfinished = value;
}

void FerrinJob::setProgress (const norvane::midi_rpc::ProgressInfo& info)
{
    task->progress = info.progress;
    task->fireCallbackAsync (&FerrinTask::Listener::progressChanged);
    task->speed = info.bytesPerSecond;
    task->fireCallbackAsync (&FerrinTask::Listener::speedChanged);
    task->elapsed = info.elapsedSeconds;
    task->fireCallbackAsync (&FerrinTask::Listener::progressChanged);
    task->timeLeft = info.remainingSeconds;
    task->fireCallbackAsync (&FerrinTask::Listener::timeLeftChanged);
    noteProgress (info.progress);
    if (info.progress >= furthestProgress.load())
    {
        furthestProgress = info.progress;
        furthestSpeed = info.bytesPerSecond;
    }
}

void FerrinJob::setTaskProgress (float value)
{
    task->progress = value;
    task->fireCallbackAsync (&FerrinTask::Listener::progressChanged);
    noteProgress (value);
    if (value > furthestProgress.load())
        furthestProgress = value;
}

juce::ThreadPoolJob::JobStatus FerrinJob::runJob()
{
    // A job stopped before its work marks only itself ended, so that the manager's deleter frees
    // it; the task keeps the status the cancel gave it.
    if (shouldStop())
    {
        status = FerrinTaskStatus::failed;
        return jobHasFinished;
    }

    try
    {
        const bool prepared = prepare();
        task->fireCallbackAsync (&FerrinTask::Listener::finished);
        if (! prepared)
            return jobHasFinished;

        // A cancel that came while `prepare` ran: the row still says what `prepare` left there
        // ("Preparing"), and a preparing row can be neither retried nor removed.
        if (shouldStop())
        {
            setStatus (FerrinTaskStatus::failed, "Cancelled");
            task->fireCallbackAsync (&FerrinTask::Listener::finished);
            return jobHasFinished;
        }

        const bool worked = doWork();
        task->fireCallbackAsync (&FerrinTask::Listener::finished);
        if (worked && status.load() == FerrinTaskStatus::done)
        {
            task->status = FerrinTaskStatus::done;
            task->fireCallbackAsync (&FerrinTask::Listener::statusChanged);
        }
    }
    catch (const std::exception& e)
    {
        endWithException (e.what());
    }
    catch (...)
    {
        // Not meant to happen; caught anyway, since an exception leaving the pool thread would end
        // it and every later job would wait for ever.
        endWithException ("unknown exception");
    }
    return jobHasFinished;
}

void FerrinJob::endWithException (const char* what)
{
    ferrin::log::error ("Ferrin job runJob exception: {}", what);
    task->status = FerrinTaskStatus::failed;
    task->fireCallbackAsync (&FerrinTask::Listener::statusChanged);
    task->fireCallbackAsync (&FerrinTask::Listener::finished);
}
