// The widget gallery writes every page it should; CI compares no pixels.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "testing/child_program.h"

namespace
{
// Each UI part adds its pages here and commits them under docs/gallery/.
const juce::StringArray expectedPages {
    "colour-scheme.png",
    "colour-table.png",
    "hue-palettes.png",
    "text-faces.png",
    "icon-glyphs.png",
    "buttons.png",
    "labels-and-icons.png",
    "framework-buttons.png",
    "alert-windows.png",
    "menus-and-combo-boxes.png",
    "scroll-bars-editors-file-browser.png",
    "tooltips-and-table-headers.png",
    "footer-and-about-box.png",
    "drop-overlay-name-entry-message-box.png",
    "loading-indicator.png",
    "sliders-overlay-progress.png",
    "custom-combo-box.png",
};

// Looks at the folder itself, not its subfolders, and gives bare names without paths, so that two
// folders can be compared.
juce::StringArray pngNamesIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.png"))
        names.add (file.getFileName());

    // Folder listings come in no fixed order; without sorting, equal sets of pages could compare
    // as different.
    names.sort (false);
    return names;
}

// Takes its list by value, because the shared list of expected pages is const and keeps its own
// order.
juce::StringArray sorted (juce::StringArray names)
{
    names.sort (false);
    return names;
}

TEST (Gallery, WritesEveryPage)
{
    // Only picks an unused path. Nothing is created here, so the gallery itself has to make the
    // folder.
    const juce::TemporaryFile folder;
    ferrin::testing::ChildProgram gallery;
    ASSERT_TRUE (gallery.start (juce::StringArray { FERRIN_GALLERY_EXE, folder.getFile().getFullPathName() },
                                ferrin::testing::ChildProgram::Capture::outputAndErrors));
    const auto output = gallery.readAllOutput(); // returns when the gallery has finished
    ASSERT_TRUE (gallery.waitForEnd()) << output;
    EXPECT_EQ (gallery.exitCode(), 0) << output;

    // Compares whole lists, so a page that is written but not listed fails just like a missing
    // one.
    EXPECT_EQ (pngNamesIn (folder.getFile()), sorted (expectedPages)) << output;

    for (const auto& name : expectedPages)
    {
        // A file that cannot be decoded gives an invalid image of size 0, which fails the checks
        // below instead of crashing them.
        const auto image = juce::ImageFileFormat::loadFrom (folder.getFile().getChildFile (name));
        EXPECT_TRUE (image.isValid()) << name;
        EXPECT_GT (image.getWidth(), 100) << name;
        EXPECT_GT (image.getHeight(), 100) << name;
    }

    // The destructor of TemporaryFile deletes a single file or an empty folder, so the pages must
    // be removed first.
    folder.getFile().deleteRecursively();
}

// Compares names only; a committed page with outdated content still passes.
TEST (Gallery, EveryPageIsCommitted)
{
    const auto committed = juce::File (FERRIN_TEST_DATA_DIR).getChildFile ("../../docs/gallery");
    EXPECT_EQ (pngNamesIn (committed), sorted (expectedPages));
}

TEST (Gallery, RefusesAMissingFolderArgument)
{
    ferrin::testing::ChildProgram gallery;
    ASSERT_TRUE (gallery.start (juce::StringArray { FERRIN_GALLERY_EXE }, ferrin::testing::ChildProgram::Capture::outputAndErrors));
    // Reads the output to its end before waiting, so the child cannot block on a full pipe.
    gallery.readAllOutput();
    ASSERT_TRUE (gallery.waitForEnd());
    // Exit code 2 stands for the refused call, as opposed to 0 after a complete run.
    EXPECT_EQ (gallery.exitCode(), 2);
}
} // namespace
