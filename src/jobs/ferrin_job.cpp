#include "jobs/ferrin_job.h"

#include "services/log.h"

FerrinJob::FerrinJob (std::shared_ptr<FerrinTask> t) : juce::ThreadPoolJob (t->getName()), task (std::move (t))
{
    setStatus (FerrinTaskStatus::waiting, {});
}

FerrinJob::~FerrinJob() = default;

bool FerrinJob::shouldStop()
{
    return task->stop.load() || shouldExit();
}

void FerrinJob::setStatus (int newStatus, const juce::String& message)
{
    status = newStatus;
    task->setMessage (message);
    task->status = newStatus;
    task->fireCallbackAsync (&FerrinTask::Listener::statusChanged);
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
}

void FerrinJob::setTaskProgress (float value)
{
    task->progress = value;
    task->fireCallbackAsync (&FerrinTask::Listener::progressChanged);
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

        if (shouldStop())
        {
            status = FerrinTaskStatus::failed;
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
