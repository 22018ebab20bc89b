/*
 * Draws one remembered connection as a row and reacts to clicks, file drags and changes of its
 * tree node. RowGeometry supplies the measures shared by painting, hit testing and layout, so they
 * agree at a given size. A click in the box and a dropped file both end in
 * connectPreviousConnection(), the click with an empty file argument. Property changes queue an
 * async update, which rebuilds the picture if the product type differs from the one shown, then
 * repaints.
 */
#include "pages/connect/previous_connection_component.h"

#include <algorithm>

#include "base/file_name_kinds.h"
#include "explorers/device_icons.h"
#include "pages/connect/connect_previous_connection.h"
#include "pages/sysex_file_checks.h"
#include "state/identifiers.h"
#include "ui/embedded_typefaces.h"
#include "ui/typeface_names.h"
#include "ui/unreadable_file_names.h"
#include "ui/widgets/product_type.h"

namespace
{
// Members are initialised in declaration order, and B, IW and IH build on earlier ones, so that
// order must stay. W and H leave 2 at each edge, and B is the box width after 92 is kept for the
// forget column. A row of 500 by 60 gives W 496, H 56, B 404, IW 388 and IH 48.
struct RowGeometry
{
    int W, H, B, IW, IH;

    explicit RowGeometry (const juce::Component& row)
        : W (std::max (0, row.getWidth() - 4)), H (std::max (0, row.getHeight() - 4)), B (std::max (0, W - 92)),
          IW (std::max (0, B - 16)), IH (std::max (0, H - 8))
    {
    }
};
} // namespace

PreviousConnectionComponent::ForgetButton::ForgetButton() : ActionButton ("Forget", "Remove from list")
{
}

void PreviousConnectionComponent::ForgetButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto bw = getWidth();
    const auto bh = getHeight();
    g.fillAll (juce::Colour (isMouseOver (true) ? 0xff323232 : 0xff1e1e1e));
    g.setColour (juce::Colour (0xff323232));
    g.drawRect (getLocalBounds().toFloat(), 1.0f);

    const juce::Rectangle<int> area (17, 8, std::max (0, bw - 34), std::max (0, bh - 16));
    g.setColour (juce::Colour (0xfff0f0f0));
    g.drawText ("Forget", area, juce::Justification::centredLeft, true);
    // Set after the word is drawn, since the icon font applies to whatever text follows; the
    // letter below selects a glyph in it.
    g.setFont (getIconFontNorvane (14.0f));
    g.drawText ("D", area, juce::Justification::centredRight, true);
}

void PreviousConnectionComponent::OSUpgradeDropOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x54ffffff));
    g.setColour (juce::Colour (0xff1e1e1e));
    g.drawText ("Drop to upgrade", getLocalBounds(), juce::Justification::centred, true);
}

PreviousConnectionComponent::PreviousConnectionComponent (juce::ValueTree connectionNode, juce::ValueTree devicesNode)
    : connection (std::move (connectionNode)), devices (std::move (devicesNode))
{
    addAndMakeVisible (forgetButton);
    // Reads the member at click time, so after setConnection() it removes the entry bound now. An
    // entry that has already left its parent is ignored.
    forgetButton.onClick = [this] {
        auto parent = connection.getParent();
        if (parent.isValid())
            parent.removeChild (connection, nullptr);
    };
    addChildComponent (dropOverlay);
    makeDevicePicture();
    connection.addListener (this);
}

PreviousConnectionComponent::~PreviousConnectionComponent()
{
    // Property changes may have left an update queued, which must not reach a destroyed row.
    cancelPendingUpdate();
    connection.removeListener (this);
}

void PreviousConnectionComponent::makeDevicePicture()
{
    if (devicePicture != nullptr)
        removeChildComponent (devicePicture.get());
    // Remembered so that callers can tell whether a new picture is needed at all. The closing
    // resized() is required because a new component starts without bounds.
    pictureProductType = getProductType (connection);
    devicePicture = makeDeviceIcon (pictureProductType);
    // The picture takes no clicks: they belong to the box beneath it.
    devicePicture->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*devicePicture);
    resized();
}

void PreviousConnectionComponent::setConnection (int, juce::ValueTree newConnection)
{
    // The listener belongs to this ValueTree object, so it comes off before the node is swapped
    // and goes on again after. An update still queued from the old entry does no harm:
    // handleAsyncUpdate() reads whichever entry is bound when it runs.
    connection.removeListener (this);
    connection = std::move (newConnection);
    connection.addListener (this);
    // The list re-binds every row at each refresh: parse the artwork again only for another model.
    if (getProductType (connection) != pictureProductType)
        makeDevicePicture();
    repaint();
}

juce::Rectangle<int> PreviousConnectionComponent::getBoxBounds() const
{
    const RowGeometry r (*this);
    return { 2, 2, r.B, r.H };
}

bool PreviousConnectionComponent::isInsideBox (juce::Point<int> p) const
{
    const RowGeometry r (*this);
    // Covers the same pixels as getBoxBounds(): with B 404, x runs from 2 to 405.
    return p.x > 1 && p.y > 1 && p.x < r.B + 2 && p.y < r.H + 2;
}

void PreviousConnectionComponent::mouseMove (const juce::MouseEvent& event)
{
    lastPointer = event.getEventRelativeTo (this).getPosition();
    repaint();
}

void PreviousConnectionComponent::mouseEnter (const juce::MouseEvent& event)
{
    mouseMove (event);
}

void PreviousConnectionComponent::mouseExit (const juce::MouseEvent& event)
{
    // The exit position is stored too, so moving from the box onto the forget button puts
    // lastPointer outside the box and the highlight goes out.
    mouseMove (event);
}

void PreviousConnectionComponent::setChosenByKeys (bool chosen)
{
    if (chosen == chosenByKeys)
        return;
    chosenByKeys = chosen;
    repaint();
}

void PreviousConnectionComponent::mouseUp (const juce::MouseEvent& event)
{
    // The release position decides, so pressing in the box and letting go outside it connects
    // nothing.
    if (isInsideBox (event.getEventRelativeTo (this).getPosition()))
        connectPreviousConnection (connection, devices, {});
}

void PreviousConnectionComponent::paint (juce::Graphics& g)
{
    const RowGeometry r (*this);
    const auto box = getBoxBounds();
    // isMouseOver (true) also counts child components, so the stored position is needed to tell
    // the box from the rest of the row.
    const auto lit = chosenByKeys || (isMouseOver (true) && isInsideBox (lastPointer));
    g.setColour (juce::Colour (lit ? 0xff323232 : 0xff1e1e1e));
    g.fillRect (box);
    g.setColour (juce::Colour (0xff323232));
    g.drawRect (box.toFloat(), 1.0f);

    g.setColour (juce::Colour (0xfff0f0f0));
    g.setFont (juce::Font (TypefaceNames::text75, 18.0f, juce::Font::plain));
    const auto name = connection.getProperty (IDs::name, "No name").toString();
    g.drawText (name, juce::Rectangle<int> (114, 6, std::min (200, std::max (0, r.IW - 104)), r.IH), juce::Justification::centredLeft, true);

    g.setFont (juce::Font (TypefaceNames::text55, 14.0f, juce::Font::plain));
    // For a row of 500 by 60 the name spans x 114 to 314, "Connect" starts at X 318 with T 62, and
    // the chevron's tip is at x 380, y 30, the middle of the box.
    const auto C = std::min (r.IW, 80);
    const auto X = r.IW - C + 10;
    const auto T = std::max (0, C - 18);
    g.drawText ("Connect", juce::Rectangle<int> (X, 6, T, r.IH), juce::Justification::centredLeft, true);

    const auto A = static_cast<float> (std::min (T, 6));
    const auto ax = static_cast<float> (X + T) - A;
    const auto cy = static_cast<float> (r.IH) * 0.5f + 6.0f;
    g.drawLine ({ { ax, cy - 5.0f }, { ax + A, cy } }, 1.5f);
    g.drawLine ({ { ax, cy + 5.0f }, { ax + A, cy } }, 1.5f);
}

void PreviousConnectionComponent::resized()
{
    const RowGeometry r (*this);
    dropOverlay.setBounds (getLocalBounds());
    // In a row 500 wide the button spans 412 to 498 and the box ends at 406, leaving a gap of 6.
    // The picture then runs from x 16 to 100, clear of the name at 114.
    const auto F = std::min (r.W, 86);
    forgetButton.setBounds (2 + r.W - F, 2, F, r.H);
    const auto R = r.W - F;
    if (devicePicture != nullptr)
        devicePicture->setBounds (16, 16, std::max (0, std::min (std::max (0, R - 12), 100) - 16), std::max (0, std::max (0, r.H - 12) - 16));
}

void PreviousConnectionComponent::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    // Several properties are often written in a row; the async update merges them into one
    // refresh.
    triggerAsyncUpdate();
}

void PreviousConnectionComponent::handleAsyncUpdate()
{
    // The entry's product type arrives once the device has answered, after the row was made.
    if (getProductType (connection) != pictureProductType)
        makeDevicePicture();
    repaint();
}

bool PreviousConnectionComponent::isInterestedInFileDrag (const juce::StringArray& dragged)
{
    const auto files = UnreadableFileNames::readable (dragged);
    if (files.size() != 1)
        return false;
    const auto& path = files[0];
    if (ferrin::file_kinds::isSysexFile (path))
    {
        // With a product type on the entry, the file must be an OS file and also pass the check
        // for that device type. Without one, an OS file for whichever model is accepted. Zip
        // archives are tested below only for holding an OS file.
        if (connection.hasProperty (IDs::productType))
        {
            const auto deviceType = sysexDeviceTypeForProductType (getProductType (connection));
            return isOsSyxFile (path) && checkSyxFileForDeviceType (deviceType, path);
        }
        return isOsSyxFile (path);
    }
    if (ferrin::file_kinds::isZipArchive (path))
        return zipHoldsOsSyx (path);
    return false;
}

void PreviousConnectionComponent::fileDragEnter (const juce::StringArray&, int, int)
{
    dropOverlay.setVisible (true);
}

void PreviousConnectionComponent::fileDragExit (const juce::StringArray&)
{
    dropOverlay.setVisible (false);
}

void PreviousConnectionComponent::filesDropped (const juce::StringArray& dropped, int, int)
{
    // Hidden here as well, because JUCE may not call fileDragExit() after a drop.
    dropOverlay.setVisible (false);
    const auto files = UnreadableFileNames::takeReadable (dropped);
    if (! files.isEmpty())
        connectPreviousConnection (connection, devices, files[0]);
}
