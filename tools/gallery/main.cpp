// Renders every page of the widget gallery into the folder named on the command line.
#include "gallery_pages.h"

#include "testing/ui/window_atoms.h"
#include "ui/look_and_feel_installation.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

// Sets up the display and JUCE, installs the look-and-feel, then renders each page to a PNG in the
// given folder and prints one line per page. A page that fails is counted and the loop goes on, so
// one bad page doesn't hide the rest. The exit code is 2 for a wrong argument count, 1 if the
// folder or a page failed, else 0.
int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: gallery OUTPUT_FOLDER\n";
        return 2;
    }

    ferrin::testing::prepareDisplayForWindows();
    juce::ScopedJuceInitialiser_GUI juceGui;
    std::unique_ptr<LookAndFeelNorvane> lookAndFeel;
    installLookAndFeel (lookAndFeel, std::make_unique<LookAndFeelNorvane>());

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    int failures = 0;

    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        failures = 1;
    }

    // When the folder could not be made, an empty list skips the loop, so the look-and-feel is
    // still uninstalled on the way out.
    for (const auto& page : failures == 0 ? makeGalleryPages() : std::vector<GalleryPage>())
    {
        const auto file = folder.getChildFile (page.fileName);
        const auto image = page.render();
        juce::PNGImageFormat png;
        bool written = false;

        // A FileOutputStream on an existing file writes after its old content, so the old file has
        // to go first. deleteFile also returns true when there was none.
        if (image.isValid() && file.deleteFile())
        {
            juce::FileOutputStream out (file);
            written = out.openedOk() && png.writeImageToStream (image, out);
        }

        std::cout << (written ? "wrote " : "FAILED ") << file.getFullPathName() << "\n";
        failures += written ? 0 : 1;
    }

    uninstallLookAndFeel (lookAndFeel);
    return failures == 0 ? 0 : 1;
}
