#include "jobs/private_temp_folder.h"

#include <functional>
#include <mutex>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "base/log.h"
#include "services/environment_folders.h"

std::unique_ptr<PrivateTempFolder> PrivateTempFolder::create (const juce::File& parent)
{
    auto pattern = parent.getChildFile ("Ferrin-XXXXXX").getFullPathName().toStdString();
    if (mkdtemp (pattern.data()) == nullptr)
    {
        ferrin::log::error ("Could not create a temporary folder in {}: {}", parent.getFullPathName(), std::strerror (errno));
        return nullptr;
    }
    std::unique_ptr<PrivateTempFolder> made (new PrivateTempFolder (juce::File (juce::String::fromUTF8 (pattern.c_str()))));
    if (! made->isIntact())
    {
        ferrin::log::error ("The temporary folder {} is not private", made->folder.getFullPathName());
        made->folder = juce::File(); // not ours to delete
        return nullptr;
    }
    return made;
}

PrivateTempFolder::~PrivateTempFolder()
{
    if (folder != juce::File())
        folder.deleteRecursively (false);
}

bool PrivateTempFolder::isIntact() const
{
    struct stat info
    {};
    return folder != juce::File() && lstat (folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode)
        && info.st_uid == geteuid() && (info.st_mode & 0777) == 0700;
}

namespace
{
struct JobTempFolderSetting
{
    std::mutex lock;
    juce::File chosen;
    std::unique_ptr<PrivateTempFolder> own;
};

// The system's temporary folder may have gone or become unwritable since the start (TMPDIR set by
// another tool, a full or read-only mount): then /tmp, then the program's folder in the user's cache.
struct Candidate
{
    juce::File parent;
    std::function<juce::String()> problem;
};

std::vector<Candidate> temporaryFolderCandidates()
{
    const auto system = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto cache = EnvironmentFolders::userCacheFolder();
    std::vector<Candidate> candidates { { system, [system] { return EnvironmentFolders::problemWithSharedFolder (system); } } };
    if (system != juce::File ("/tmp"))
        candidates.push_back ({ juce::File ("/tmp"), [] { return EnvironmentFolders::problemWithSharedFolder (juce::File ("/tmp")); } });
    candidates.push_back ({ cache.getChildFile ("Ferrin"), [cache] { return EnvironmentFolders::problemWithCacheFolder (cache); } });
    return candidates;
}

std::unique_ptr<PrivateTempFolder> makeProcessFolder()
{
    const auto candidates = temporaryFolderCandidates();

    juce::StringArray passedOver;
    for (const auto& candidate : candidates)
    {
        auto problem = candidate.problem();
        if (problem.isEmpty())
            if (auto made = PrivateTempFolder::create (candidate.parent))
            {
                for (const auto& line : passedOver)
                    ferrin::log::warn ("The temporary folder {}: the temporary files go to {} instead", line, made->getFolder().getFullPathName());
                return made;
            }
        passedOver.add (problem.isNotEmpty() ? problem : "\"" + candidate.parent.getFullPathName() + "\" cannot hold a private folder");
    }
    ferrin::log::error ("No temporary folder can be used: {}", passedOver.joinIntoString ("; "));
    return nullptr;
}

JobTempFolderSetting& setting()
{
    static JobTempFolderSetting instance;
    return instance;
}
} // namespace

juce::File jobTempFolder()
{
    auto& s = setting();
    const std::lock_guard<std::mutex> guard (s.lock);
    if (s.chosen != juce::File())
        return s.chosen;
    if (s.own == nullptr || ! s.own->isIntact())
    {
        s.own.reset();
        s.own = makeProcessFolder();
    }
    return s.own != nullptr ? s.own->getFolder() : juce::File();
}

void setJobTempFolder (const juce::File& folder)
{
    auto& s = setting();
    const std::lock_guard<std::mutex> guard (s.lock);
    s.chosen = folder;
}

juce::File freshJobTempFile (const juce::String& name)
{
    const auto folder = jobTempFolder();
    if (folder == juce::File())
        return {};
    const auto file = folder.getChildFile (name);
    if ((file.exists() || file.isSymbolicLink()) && ! file.deleteRecursively (false))
    {
        ferrin::log::error ("Could not remove {} before using it", file.getFullPathName());
        return {};
    }
    return file;
}

void removeJobTempFolder()
{
    auto& s = setting();
    const std::lock_guard<std::mutex> guard (s.lock);
    s.own.reset();
}
