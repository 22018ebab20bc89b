/*
 * Takes files dragged onto the page, decides whether the first device can use them and hands them
 * to the facade. The drag callbacks set the flags that paint shows; filesDropped then picks an OS
 * upgrade, the legacy page or single sends, for which folders are first walked in the background.
 * A send that needs a slot claims an empty one, and the claim normally lasts until a listing shows
 * the slot in use or the task fails or is removed unfinished. refresh ties all of this to the
 * current device and drops the claims when that changes.
 */
#include "pages/drop/drop_page.h"

#include <algorithm>

#include "base/file_name_kinds.h"
#include "base/log.h"
#include "base/thread_checks.h"
#include "explorers/supported_file_extensions.h"
#include "jobs/family_extensions.h"
#include "jobs/ferrin_api_ifc.h"
#include "jobs/import_choices.h"
#include "pages/sysex_file_checks.h"
#include "state/identifiers.h"
#include "state/product_types.h"
#include "ui/typeface_names.h"
#include "ui/unreadable_file_names.h"
#include "ui/widgets/product_type.h"

namespace
{
const juce::Colour outlineColour { 0xff646464 };

juce::String lowerCaseExtension (const juce::String& path)
{
    // The path is taken as it stands, because juce::File's ordinary constructor expects an
    // absolute path. Lower case makes ".WAV" and ".wav" compare equal.
    return juce::File::createFileWithoutCheckingPath (path).getFileExtension().toLowerCase();
}

// A single OS image made for another model than the device's: it goes nowhere, neither by the
// upgrade nor by the legacy page.
bool isOsImageOfAnotherModel (const juce::ValueTree& device, const juce::StringArray& paths)
{
    return paths.size() == 1 && ferrin::file_kinds::isSysexFile (paths[0]) && isOsSyxFile (paths[0])
        && ! checkSyxFileForDeviceType (sysexDeviceTypeForProductType (getProductType (device)), paths[0]);
}

// The product type that stands for a family when the extension of its files is named.
int representativeProductType (FamilyID family)
{
    // Indexed by family number, so the order of the entries matters: family 3 gives 14. A family
    // outside 0 to 10 gives 0.
    static constexpr int table[] = { 2, 8, 11, 14, 24, 46, 47, 33, 36, 39, 42 };
    return family >= 0 && family < static_cast<int> (std::size (table)) ? table[family] : 0;
}

// A file name that would put control characters into a device path or a log line.
bool hasControlCharacter (const juce::String& name)
{
    for (auto c : name)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

// Dashes and gaps of equal length, an odd number of them, so that the edge starts and ends with a dash.
float dashLength (float length)
{
    // A length of 100 gives 12, which is even, so 108 is tried and gives 13 pieces of about 7.7
    // pixels. Below 16 pixels a single dash fills the whole edge.
    auto n = std::floor (std::max (1.0f, length * 0.125f));
    if (static_cast<int> (n) % 2 == 0)
        n = std::floor (std::max (1.0f, (length + 8.0f) * 0.125f));
    return length / n;
}

// The slot an upload writes, as the slot search names it: the facade gives it as a folder place.
juce::String destinationSlot (const FerrinTask& task)
{
    // The trailing slash has to go, or the text would not match the keys in claimedSlots.
    return task.destination.getFullPath().trimCharactersAtEnd ("/");
}

void drawDashedOutline (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (outlineColour);
    const float horizontal[] = { dashLength (area.getWidth()), dashLength (area.getWidth()) };
    const float vertical[] = { dashLength (area.getHeight()), dashLength (area.getHeight()) };
    const auto x = area.getX(), y = area.getY(), r = area.getRight(), b = area.getBottom();
    g.drawDashedLine ({ x, y, r, y }, horizontal, 2, 2.0f);
    g.drawDashedLine ({ x, y, x, b }, vertical, 2, 2.0f);
    g.drawDashedLine ({ x, b, r, b }, horizontal, 2, 2.0f);
    g.drawDashedLine ({ r, y, r, b }, vertical, 2, 2.0f);
}
} // namespace

DropPage::DropPage (juce::ValueTree devicesNode, juce::ValueTree legacySyxNode, FerrinApiIfc& facade, juce::ValueTree mainViewNode,
                    ListingCacheIfc& listings)
    : devices (std::move (devicesNode)),
      legacySyx (std::move (legacySyxNode)),
      mainView (std::move (mainViewNode)),
      api (facade),
      supportedExtensions (getSupportedFileExtensions()),
      listingCache (listings)
{
    deviceFolderLabel.setFont (juce::Font (TypefaceNames::text75, 12.0f, juce::Font::plain).withPointHeight (12.0f));
    deviceFolderLabel.setColour (SmallLabel::textColourId, juce::Colour (0xff5d5d5d));
    addAndMakeVisible (deviceFolderLabel);

    deviceFolderEditor.setMultiLine (false);
    deviceFolderEditor.setBorder ({ 2, 6, 2, 0 });
    deviceFolderEditor.setJustification (juce::Justification::centredLeft);
    deviceFolderEditor.setFont (juce::Font (TypefaceNames::text55, 12.0f, juce::Font::plain).withPointHeight (12.0f));
    auto menuText = juce::Colour (0xfff0f0f0);
    // The light grey above stays when the look and feel is not a V4 one.
    if (auto* v4 = dynamic_cast<juce::LookAndFeel_V4*> (&getLookAndFeel()))
        menuText = v4->getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::menuText);
    deviceFolderEditor.setColour (juce::TextEditor::textColourId, menuText);
    // The proposed folder ends in two digits each for year, month and day, so such names sort by
    // day. The false keeps the editor from reporting this as a change.
    deviceFolderEditor.setText ("/ferrins-" + juce::Time::getCurrentTime().formatted ("%y%m%d"), false);
    addAndMakeVisible (deviceFolderEditor);

    // Ends the red page after a refused drop. The drag callbacks stop this timer first, so it
    // cannot wipe out the verdict on a newer drag.
    refusalTimer.onTimer = [this] {
        filesSupported = true;
        repaint();
    };

    devices.addListener (this);
    api.addListener (this);
}

DropPage::~DropPage()
{
    api.removeListener (this);
    devices.removeListener (this);
    // The cache is joined only on demand, when a slot is claimed or a connected flag changes, so
    // the page may or may not be registered at this point.
    listingCache.removeListener (this);
}

// This and the next two methods ask the same question with different method lists, about the
// device index that refresh stored last.
bool DropPage::supportsDataWrite() const
{
    return isDeviceConnected (devices, deviceIndex, dataWriteMethods);
}

bool DropPage::supportsSampleWrite() const
{
    return isDeviceConnected (devices, deviceIndex, sampleWriteMethods);
}

bool DropPage::supportsRawWrite() const
{
    return isDeviceConnected (devices, deviceIndex, rawWriteMethods);
}

bool DropPage::hasSampleSlots() const
{
    return listingCache.hasListing (2, "/samples");
}

bool DropPage::isWriteOnlyDevice() const
{
    const auto device = firstDevice();
    // A missing property counts as false, so a device that reports nothing is not write-only.
    return device.isValid() && static_cast<bool> (device.getProperty ("fsOpenFileWriter", false))
        && ! static_cast<bool> (device.getProperty ("fsReadDir", false));
}

bool DropPage::supportsOsUpgrade (const juce::ValueTree& device)
{
    // All three methods are needed; filesDropped sends a single SysEx file to the legacy page when
    // one is missing.
    for (auto* method : { "osUpgradeEnd", "osUpgradeWrite", "osUpgradeStart" })
        if (! static_cast<bool> (device.getProperty (method, false)))
            return false;
    return true;
}

void DropPage::resized()
{
    // Without a place on the device the folder box is hidden, not only sized to nothing: Tab would
    // still reach it and its keys would type unseen.
    const bool hasFolder = isWriteOnlyDevice() || supportsSampleWrite() || supportsRawWrite();
    deviceFolderEditor.setVisible (hasFolder);
    if (! hasFolder)
    {
        deviceFolderEditor.setBounds ({});
        deviceFolderLabel.setBounds ({});
        return;
    }

    const int iw = std::max (getWidth() - 32, 0);
    const int rh = std::min (36, std::max (getHeight() - 4, 0));
    const int ih = std::max (std::max (rh - 4, 0) - 4, 0);
    // From a height of 40 on, rh is 36 and ih is 28, and (28 - 29) / 2 rounds to 0 in integer
    // division, so the box sits at y = 8.
    const int ry = (ih - 29) / 2 + 8;
    const int c = std::min (240, iw);
    // At a width of 700, iw is 668 and c is 240, which puts the box at x = 444. Below 272 the box
    // keeps its size and is centred on the space that is left.
    deviceFolderEditor.setBounds (16 + iw - c + (c - 240) / 2, ry, 241, 29);

    if (getWidth() >= 700)
    {
        const int rest = iw - c;
        const int c2 = std::min (108, rest);
        // At a width of 700 the label starts at 336 and ends at 444, right where the box begins.
        // Narrower pages give up the label and keep the box.
        deviceFolderLabel.setBounds (16 + rest - c2 + (c2 - 108) / 2, ry, 108, 29);
    }
    else
    {
        deviceFolderLabel.setBounds ({});
    }
}

juce::String DropPage::getStatusText() const
{
    // The order of the tests is the order of importance: a missing device hides a refusal, and a
    // refusal hides the hover text. An invalid tree returns the default 0, so it needs no test of
    // its own.
    const auto device = firstDevice();
    if (static_cast<int> (device.getProperty (IDs::deviceIndex, 0)) == 0)
        return "Select a device to drop to";
    if (! filesSupported)
        return juce::String ("File(s) not supported by ") + productTypeName (getProductType (device));
    if (! dragHovering)
        return "Drop files here\n(" + getAcceptedExtensionsText() + ")";
    return "Ready to drop!";
}

void DropPage::paint (juce::Graphics& g)
{
    g.setColour (outlineColour);
    g.setFont (juce::Font (TypefaceNames::text75, 14.0f, juce::Font::plain).withPointHeight (14.0f));

    const int w = getWidth(), h = getHeight();
    juce::Rectangle<int> textArea;
    juce::Rectangle<float> dropArea;
    // The folder row takes 32 pixels at the top of a write-only device's page. Both outlines end
    // 16 pixels above the bottom: at a height of 300 they run from 48 or from 16 down to 284.
    if (isWriteOnlyDevice())
    {
        textArea = { 16, 52, std::max (w - 32, 0), std::max (std::max (h - 36, 0) - 32, 0) };
        dropArea = juce::Rectangle<int> (16, 48, std::max (w - 32, 0), std::max (std::max (h - 32, 0) - 32, 0)).toFloat();
    }
    else
    {
        textArea = { 16, 20, std::max (w - 32, 0), std::max (std::max (h - 4, 0) - 32, 0) };
        dropArea = juce::Rectangle<int> (16, 16, std::max (w - 32, 0), std::max (h - 32, 0)).toFloat();
    }

    g.drawFittedText (getStatusText(), textArea, juce::Justification::centred, 10, 0.0f);
    drawDashedOutline (g, dropArea);

    // Filled last, so the translucent tint lies over the text and the outline; a refusal wins over
    // hovering.
    if (! filesSupported)
        g.fillAll (juce::Colour (0x66d20000));
    else if (dragHovering)
        g.fillAll (juce::Colour (0x33ffffff));
}

juce::String DropPage::getAcceptedExtensionsText() const
{
    const auto device = firstDevice();
    if (! device.isValid())
        return {};

    juce::String text;
    const auto add = [&text] (const juce::String& item) {
        if (text.isNotEmpty())
            text << " ";
        text << item;
    };

    if (supportsDataWrite())
    {
        std::vector<FileKind> kinds;
        getCompatibleFileKinds (familyIdFromProductType (getProductType (device)), kinds);
        // Compatible kinds are known by family but the extension is looked up by product type, so
        // a representative type stands in for the family.
        for (const auto& kind : kinds)
            add ("." + juce::String (fileExtensionFor (representativeProductType (kind.familyId), kind.fileType)));
    }

    if (supportsSampleWrite() || hasSampleSlots())
        add (supportedExtensions.joinIntoString (" "));
    // A device that writes both kinds of file takes both: the text lists what areFilesSupported takes.
    if (supportsRawWrite())
    {
        add (".pt-pst");
        text << " .ptpst";
    }

    // areFilesSupported takes .syx whatever the device can write, so it closes the list or stands
    // alone.
    return text.isNotEmpty() ? text + " .syx" : juce::String ("Only .syx support");
}

// One usable path is enough to accept the whole drag; sendFile sorts out the others one by one
// after the drop.
bool DropPage::areFilesSupported (const juce::StringArray& paths) const
{
    const auto device = firstDevice();
    if (! device.isValid() || static_cast<int> (device.getProperty (IDs::deviceIndex, 0)) == 0)
        return false;
    if (isOsImageOfAnotherModel (device, paths))
        return false;

    // Folders, .syx and .zip pass before any write method is asked, and what they hold is not
    // looked at here. A folder passes this way only without an extension, so one named "kit.wav"
    // goes on to the tests by name.
    for (const auto& path : paths)
    {
        const juce::File file (path);
        if (file.isDirectory() && file.getFileExtension().isEmpty())
            return true;
        const auto extension = lowerCaseExtension (path);
        if (extension == ".syx" || extension == ".zip")
            return true;
    }

    if (isDeviceConnected (devices, deviceIndex, dataWriteMethods))
    {
        const int productType = device.getProperty (IDs::productType, 0);
        for (const auto& path : paths)
            if (isCompatibleDeviceFile (juce::File::createFileWithoutCheckingPath (path).getFileName(), productType))
                return true;
    }

    // Presets where raw files are written, audio where samples are (a device may do both): what the
    // accepted-extensions text lists.
    if (supportsRawWrite() && std::any_of (paths.begin(), paths.end(), [] (const juce::String& p) { return isPresetExtension (lowerCaseExtension (p)); }))
        return true;
    // The extension is already in lower case and the comparison is exact, so supportedExtensions
    // must hold lower-case entries with their dot.
    if (supportsSampleWrite() || hasSampleSlots())
        return std::any_of (paths.begin(), paths.end(),
                            [this] (const juce::String& p) { return supportedExtensions.contains (lowerCaseExtension (p), false); });
    return false;
}

bool DropPage::isInterestedInFileDrag (const juce::StringArray&)
{
    // A false here would keep the enter and drop callbacks from coming, and the page could not
    // show why it refuses the files.
    return true;
}

void DropPage::fileDragEnter (const juce::StringArray& dragged, int, int)
{
    // A timer left from an earlier refusal would otherwise set filesSupported back to true in the
    // middle of this drag.
    refusalTimer.stopTimer();
    filesSupported = areFilesSupported (UnreadableFileNames::readable (dragged));
    dragHovering = true;
    repaint();
}

void DropPage::fileDragMove (const juce::StringArray&, int, int) {}

void DropPage::fileDragExit (const juce::StringArray&)
{
    refusalTimer.stopTimer();
    filesSupported = true;
    dragHovering = false;
    repaint();
}

void DropPage::filesDropped (const juce::StringArray& dropped, int, int)
{
    dragHovering = false;
    repaint();
    const auto files = UnreadableFileNames::takeReadable (dropped);

    const auto device = firstDevice();
    // filesSupported is the verdict from when the drag entered; the test for another model's image
    // is repeated with the files that came with the drop.
    if (! filesSupported || (device.isValid() && isOsImageOfAnotherModel (device, files)))
    {
        filesSupported = false;
        // A drop from another program arrives together with its entry, so the red page of the drag
        // may never have been on screen: the page keeps saying why for a while, and the log says it too.
        ferrin::log::info ("Refused {} dropped file(s): not supported by {}", files.size(), productTypeName (getProductType (firstDevice())));
        refusalTimer.startTimer (refusalShownMs);
        return;
    }
    if (deviceIndex == 0 || files.isEmpty())
        return;

    if (! device.isValid())
    {
        ferrin::log::error ("No valid device.");
        return;
    }

    const FerrinApiIfc::Target target { deviceIndex, deviceFolderEditor.getText(), {} };
    // Only a SysEx file dropped alone takes this way. An OS image goes to the facade when the
    // device has all the upgrade methods, and everything else goes to the legacy page.
    if (files.size() == 1 && ferrin::file_kinds::isSysexFile (files[0]))
    {
        if (isOsSyxFile (files[0]) && supportsOsUpgrade (device))
        {
            api.upgradeOs (Locurl::fromString (files[0]), target.location);
            return;
        }

        // Path and device index must be stored before the device is removed: the removal calls
        // refresh, which replaces deviceIndex with that of the next first device, or with 0.
        legacySyx.setProperty (IDs::osPath, files[0], nullptr);
        legacySyx.setProperty (IDs::targetMachine, deviceIndex, nullptr);
        devices.removeChild (0, nullptr);
        mainView.setProperty (IDs::previousPage, 0, nullptr);
        mainView.setProperty (IDs::page, 5, nullptr);
        return;
    }

    // An archive without an OS image, or for a device that lacks an upgrade method, falls through
    // to the ordinary sends.
    if (ferrin::file_kinds::isZipArchive (files[0]) && supportsOsUpgrade (device) && zipHoldsOsSyx (files[0]))
    {
        api.upgradeOs (Locurl::fromString (files[0]), target.location);
        return;
    }

    // A dropped folder may hold 100,000 files or lie on a slow disk: it is walked off the message thread.
    const auto droppedOn = deviceIndex;
    if (std::none_of (files.begin(), files.end(), [] (const juce::String& p) { return juce::File (p).isDirectory(); }))
    {
        sendDropped (expandDroppedPaths (files), droppedOn, {});
        return;
    }
    using Walked = std::pair<juce::Array<juce::File>, juce::StringArray>;
    // The first function works on its own copy of the paths and touches nothing of the page, so it
    // can run on another thread. The page is used only in the second one, which passes on the
    // device index from the time of the drop.
    walks.start<Walked> (
        [files] (const BackgroundDropWork::ShouldStop& shouldStop) {
            Walked walked;
            walked.first = expandDroppedPaths (files, shouldStop, &walked.second);
            return walked;
        },
        [this, droppedOn] (Walked walked) { sendDropped (std::move (walked.first), droppedOn, std::move (walked.second)); });
}

void DropPage::sendDropped (juce::Array<juce::File> toSend, int droppedOnDevice, juce::StringArray leftOut)
{
    // The slots were chosen for the device the files were dropped on.
    if (deviceIndex != droppedOnDevice)
    {
        ferrin::log::warn ("Not sending {} dropped file(s): the device changed while the folder was read", toSend.size());
        return;
    }
    multipleFilesDropped = toSend.size() > 1;
    // Shared, because the sending step and the closing function need the same counts and may run
    // after this method has returned.
    auto counters = std::make_shared<SlotCounters>();
    // Taken over rather than copied, and each file let go of once it is sent: copying the 100,000
    // paths of a folder, and freeing them all after the last, held the window for tens of ms each.
    const auto count = static_cast<size_t> (toSend.size());
    auto files = std::make_shared<juce::Array<juce::File>> (std::move (toSend));
    sends.run (
        count,
        [this, files, counters] (size_t i) {
            auto& file = files->getReference (static_cast<int> (i));
            sendFile (file, *counters);
            file = juce::File();
        },
        [this, counters, count, droppedOnDevice, leftOut = std::move (leftOut)] {
            // A file without a free slot is not sent; the log names the first and counts the rest
            // once per drop: a folder of 100,000 files would otherwise push everything earlier out
            // of the log. The user is told once too, in one row for the whole drop.
            if (counters->refused == 1)
                ferrin::log::error ("Couldn't find empty slot for {}", counters->firstRefused);
            else if (counters->refused > 1)
                ferrin::log::error ("Couldn't find empty slot for {} and {} more file(s)", counters->firstRefused, counters->refused - 1);
            // The text is empty when there is nothing to report, and then no row is added.
            if (const auto text = notSentText (*counters, static_cast<int> (count), leftOut); text.isNotEmpty())
                api.listFailed (FerrinTaskType::sample, {}, Locurl (droppedOnDevice, "/", {}, true, 0), text);
        });
}

void DropPage::sendFile (const juce::File& file, SlotCounters& counters)
{
    const auto name = file.getFileName();
    // Names that start with a dot, such as .DS_Store, are skipped without being counted or
    // reported.
    if (name.startsWith ("."))
        return;
    if (hasControlCharacter (name))
    {
        // Only the folder is named, since the file's own name would carry its control characters
        // into the log.
        ferrin::log::error ("Refused a file name with control characters in {}", file.getParentDirectory().getFullPathName());
        if (counters.controlCharacters++ == 0)
            counters.firstControlCharacters = file.getParentDirectory().getFullPathName();
        return;
    }

    const auto kind = classifyFileName (name);
    // A preset is no sample: where raw files are written it goes there, sample slots or not.
    const bool rawPreset = supportsRawWrite() && isPresetExtension (lowerCaseExtension (file.getFullPathName()));
    // Stays true unless a slot search fails, so only files without a free slot count as refused.
    bool sent = true;
    // The order of the tests decides. Sounds and projects go to slots of their own, except that
    // family 6 sounds pass on. What remains takes a sample slot if the device lists samples and
    // the file is no raw preset; otherwise unknown kinds and family 6 go to the folder typed in
    // the editor.
    if (kind.fileType == FileType::sound && kind.familyId != 6)
        sent = sendToSlot (file, { kind.familyId, SlotCategory::sound }, counters.sound);
    else if (kind.fileType == FileType::project)
        sent = sendToSlot (file, { kind.familyId, SlotCategory::project }, counters.project);
    else if (hasSampleSlots() && ! rawPreset)
        sent = sendToSlot (file, { kind.familyId, SlotCategory::sample }, counters.sample);
    else if (kind.fileType == FileType::unknown || kind.familyId == 6)
        api.sendSpecialFilesInFolder (Locurl::fromFile (file),
                                      { deviceIndex, deviceFolderEditor.getText(), file.getParentDirectory().getFullPathName() });
    // The count goes up only for an unsent file, and its value before the increment tells whether
    // this is the first, whose name is kept.
    if (! sent && counters.refused++ == 0)
        counters.firstRefused = name;
}

// Builds one sentence from up to three reasons. With 2 of 5 files refused it reads "Not everything
// dropped was sent: 2 of the 5 file(s) found no free slot (the first: ...)". Further reasons
// follow after a semicolon.
juce::String DropPage::notSentText (const SlotCounters& counters, int dropped, const juce::StringArray& leftOut)
{
    const auto ofDropped = [dropped] (int count) { return juce::String (count) + " of the " + juce::String (dropped) + " file(s) "; };
    juce::StringArray why;
    if (counters.refused > 0)
        why.add (ofDropped (counters.refused) + "found no free slot (the first: " + counters.firstRefused + ")");
    if (counters.controlCharacters > 0)
        why.add (ofDropped (counters.controlCharacters) + "have control characters in their names (the first in " + counters.firstControlCharacters + ")");
    if (! leftOut.isEmpty())
        why.add (juce::String (leftOut.size()) + " entr" + (leftOut.size() == 1 ? "y" : "ies") + " of the dropped folders left out: " + leftOut[0]
                 + (leftOut.size() > 1 ? " (and " + juce::String (leftOut.size() - 1) + " more)" : juce::String()));
    if (why.isEmpty())
        return {};
    return "Not everything dropped was sent: " + why.joinIntoString ("; ");
}

bool DropPage::sendToSlot (const juce::File& file, FileKind kind, int& counter)
{
    // The claims are passed along because listings do not yet show the slots promised to earlier
    // files, and two files must not get the same one.
    const auto slot = findEmptySlot (listingCache, kind, counter, claimedSlots);
    if (! slot)
        return false;
    // Claimed before the call: the facade may announce the task from inside it.
    claimedSlots.insert (*slot);
    // The page has to hear the listings to release the claim; dataListingChanged leaves the cache
    // again when no claim and no request is left.
    listingCache.addListener (this);
    api.download (deviceIndex, slot->toStdString(), file.getFullPathName().toStdString());
    // Moves only after a send, as a file without a slot has already returned above. Each drop
    // starts with fresh counters.
    ++counter;
    return true;
}

void DropPage::refresh()
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    const auto device = firstDevice();
    const auto newIndex = device.isValid() ? static_cast<int> (device.getProperty (IDs::deviceIndex, 0)) : 0;
    // Claims name slots of the device they were made on, while it stays connected.
    if (newIndex != deviceIndex || ! isDeviceConnected (devices, newIndex, {}))
    {
        // Claimed paths do not name their device, so a claim that outlived a change of device
        // would block the same path on the next one.
        claimedSlots.clear();
        claimedSlotTasks.leaveAll();
    }
    // Stored only now, because the comparison above needs the old value.
    deviceIndex = newIndex;

    const bool showFolder = isWriteOnlyDevice() && (supportsSampleWrite() || supportsRawWrite());
    deviceFolderLabel.setVisible (showFolder);
    deviceFolderEditor.setVisible (showFolder);

    // refresh runs on every change in the devices tree, so the node whose upgrade was started is
    // remembered and the same node does not start a second one.
    if (device.isValid() && device != osUpgradeNode && device.hasProperty (IDs::osFile))
    {
        const bool wantsUpgrade = device.getProperty ("osUpgradeStart", false);
        const auto osFile = device.getProperty (IDs::osFile).toString();
        if (wantsUpgrade && osFile.isNotEmpty())
        {
            // Marked before the call, so that a refresh set off from inside it finds the node
            // already handled.
            osUpgradeNode = device;
            api.upgradeOs (Locurl::fromFile (juce::File (osFile)), deviceIndex);
        }
    }

    resized();
    repaint();
}

void DropPage::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    if (property == IDs::connected)
    {
        // Joined again on each change of the flag, since the page leaves the cache when idle but
        // must repaint when a listing arrives that changes what it accepts.
        listingCache.addListener (this);
    }
    refresh();
}

void DropPage::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    refresh();
}

void DropPage::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    refresh();
}

void DropPage::valueTreeChildOrderChanged (juce::ValueTree&, int, int)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // The page works with the first device, so a new order can mean another device.
    refresh();
}

void DropPage::valueTreeParentChanged (juce::ValueTree&)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    refresh();
}

void DropPage::dataListingChanged (const juce::String& path, const std::vector<DataListingEntry>& listing)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // An entry shown as free releases nothing, because the listing may be older than the upload.
    // For the path "/samples" and slot 5 the key is "/samples/5", the same form that
    // destinationSlot gives.
    for (const auto& entry : listing)
        if (entry.inUse)
            claimedSlots.erase (path + "/" + juce::String (entry.slot));
    if (listingCache.getNumPendingRequests() == 0 && claimedSlots.empty())
        listingCache.removeListener (this);
    repaint();
}

void DropPage::taskAdded (std::shared_ptr<FerrinTask> task)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // Follows only tasks that write to a claimed slot. The location is tested too, as a path on
    // the computer could read the same as a slot.
    if (task->destination.location != LocurlLocation::computer && claimedSlots.count (destinationSlot (*task)) > 0)
        claimedSlotTasks.join (task);
}

// A finished task keeps its claim, which the next listing clears. Erasing a path that was never
// claimed does nothing, so tasks started elsewhere need no test.
void DropPage::taskRemoved (std::shared_ptr<FerrinTask> task)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    // A task taken off the queue before it ended never wrote its slot.
    if (task->status.load() != FerrinTaskStatus::done)
        claimedSlots.erase (destinationSlot (*task));
}

void DropPage::statusChanged (std::shared_ptr<FerrinTask> task)
{
    FERRIN_ASSERT_MESSAGE_THREAD();
    const auto slotPath = destinationSlot (*task);
    // The claim may be gone already, released by a listing or by a change of device, and then
    // there is nothing left to do. Otherwise a finished "/samples/5" asks for a new listing of
    // "/samples", and a failed one gives the slot back at once.
    if (claimedSlots.count (slotPath) == 0)
        return;
    // A filled slot stays claimed until the listing of its folder shows it taken.
    if (task->status.load() == FerrinTaskStatus::done)
        listingCache.requestRefresh (2, slotPath.upToLastOccurrenceOf ("/", false, false));
    else if (task->status.load() == FerrinTaskStatus::failed)
        claimedSlots.erase (slotPath);
}
