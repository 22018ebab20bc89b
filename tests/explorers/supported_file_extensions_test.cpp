/*
 * Checks which file extensions are offered, how the lists of several formats are merged into one,
 * and that the dialog for a new folder starts empty.
 */
#include <gtest/gtest.h>

#include "explorers/new_folder_dialog.h"
#include "explorers/supported_file_extensions.h"

TEST (SupportedFileExtensions, ThisBuildReadsWavAiffFlacOggMp3AndTakesZipLast)
{
    const auto extensions = getSupportedFileExtensions();
    EXPECT_EQ (extensions.joinIntoString (" "), ".wav .aiff .aif .flac .ogg .mp3 .zip");
}

// The lists are taken in order and an extension keeps the place where it first appears. ".zip" is
// put at the end unless a format already named it, so ".zip", ".wav" stays as it is. In the first
// case ".bwf" and ".w64" are both excluded, which leaves ".wav .zip".
TEST (SupportedFileExtensions, MergeDropsExcludedAndRepeatedExtensionsAndKeepsTheirCase)
{
    struct Case
    {
        std::vector<juce::StringArray> formats;
        const char* expected;
    };
    const Case cases[] = {
        { { { ".wav", ".bwf" }, { ".bwf", ".w64" } }, ".wav .zip" },
        { { { ".mp3" }, { ".ogg", ".mp3" } }, ".mp3 .ogg .zip" },                   // first position wins
        { { { ".WAV", ".wav" }, { ".Wav" } }, ".WAV .wav .Wav .zip" },              // exact case, nothing added
        { { { ".zip", ".wav" } }, ".zip .wav" },                                    // ".zip" once
        { { { ".caf", ".aac", ".m4b", ".mpf", ".aifc", ".mov", ".au" } }, ".zip" }, // all excluded
        { {}, ".zip" },
    };
    for (auto& c : cases)
        EXPECT_EQ (mergeSupportedFileExtensions (c.formats).joinIntoString (" "), c.expected);
}

TEST (NewFolderDialog, IsAnEmptyNamePanelLabelledNewFolderName)
{
    auto dialog = makeNewFolderNameDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->getEditor().getText().isEmpty());
    EXPECT_EQ (dialog->getPrompt().getText(), "New folder name");
}
