/*
 * Draws scrollbars, text editors and file browser rows, and supplies the caret and the browser's
 * go-up button. The two text editor methods divide the work by where the editor sits: in an alert
 * window the background method adds the underline and the outline method draws nothing, so the
 * rule must stay the same in both. For the file browser, the layout places the path box, button,
 * list, preview and name box from a single set of margins. Layout and row drawing also write
 * scheme colours into the components they are given, so these calls do more than measure or paint.
 */
#include "ui/look_and_feel_norvane.h"

#include "base/visible_name.h"
#include "ui/widgets/focused_caret.h"

using UIColour = juce::LookAndFeel_V4::ColourScheme::UIColour;

void LookAndFeelNorvane::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width, int height,
                                        bool isVertical, int thumbStart, int thumbSize, bool isMouseOver, bool)
{
    g.fillAll (scrollbar.findColour (juce::ScrollBar::backgroundColourId));

    // The thumb is darkened first and the hover step then brightens that darker shade, so the
    // order decides the hover colour.
    auto thumbColour = scrollbar.findColour (juce::ScrollBar::thumbColourId).darker (0.8f);

    if (isMouseOver)
        thumbColour = thumbColour.brighter (0.25f);

    g.setColour (thumbColour);

    // The thumb's start and size run along the scrolling axis, so they replace y and height in a
    // vertical bar and x and width in a horizontal one.
    if (isVertical)
        g.fillRect (juce::Rectangle<int> (x, thumbStart, width, thumbSize).toFloat());
    else
        g.fillRect (juce::Rectangle<int> (thumbStart, y, thumbSize, height).toFloat());
}

int LookAndFeelNorvane::getDefaultScrollbarWidth()
{
    return 6;
}

void LookAndFeelNorvane::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRect (0, 0, width, height);

    // In an alert window an editor is underlined instead of framed.
    if (dynamic_cast<juce::AlertWindow*> (editor.getParentComponent()) != nullptr && width > 0)
    {
        g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
        g.fillRect (juce::Rectangle<float> (0.0f, (float) height - 1.0f, (float) width, 1.0f));
    }
}

void LookAndFeelNorvane::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Only the direct parent is tested, as in fillTextEditorBackground. A disabled editor gets no
    // outline either.
    if (dynamic_cast<juce::AlertWindow*> (editor.getParentComponent()) != nullptr || ! editor.isEnabled())
        return;

    // Passing true also counts focus held by a child of the editor. A read-only editor keeps the
    // plain outline even when focused, since nothing can be typed there.
    if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
    {
        g.setColour (editor.findColour (juce::TextEditor::focusedOutlineColourId));
        g.drawRect (0, 0, width, height, 1);
        return;
    }

    g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);
}

juce::CaretComponent* LookAndFeelNorvane::createCaretComponent (juce::Component* keyFocusOwner)
{
    // The caller takes ownership of the returned caret.
    return new FocusedCaret (keyFocusOwner);
}

void LookAndFeelNorvane::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File& file,
                                             const juce::String& filename, juce::Image* icon,
                                             const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                                             bool isDirectory, bool isItemSelected, int itemIndex,
                                             juce::DirectoryContentsDisplayComponent& list)
{
    // The display interface is not itself a Component, hence the cast. The text colour belongs to
    // the whole list, so it is overwritten for each row painted, and it must be set before the
    // base call for that call to see it.
    if (auto* listComponent = dynamic_cast<juce::Component*> (&list))
        listComponent->setColour (juce::DirectoryContentsDisplayComponent::textColourId,
                                  colourScheme.getUIColour (isItemSelected ? UIColour::highlightedText : UIColour::menuText));

    // Only the name to be shown goes through visibleName; the file itself is passed on unchanged.
    juce::LookAndFeel_V2::drawFileBrowserRow (g, width, height, file, visibleName (filename), icon, fileSizeDescription,
                                              fileTimeDescription, isDirectory, isItemSelected, itemIndex, list);
}

juce::Button* LookAndFeelNorvane::createFileBrowserGoUpButton()
{
    auto button = std::make_unique<juce::DrawableButton> ("up", juce::DrawableButton::ImageOnButtonBackground);

    juce::Path arrowPath;
    // The line runs from y 100 up to y 0, so the arrow points up; its shaft is 40 wide and its
    // head 100 wide and 50 long.
    arrowPath.addArrow ({ 50.0f, 100.0f, 50.0f, 0.0f }, 40.0f, 100.0f, 50.0f);

    juce::DrawablePath arrowImage;
    arrowImage.setFill (juce::Colour (0xff555555));
    arrowImage.setPath (arrowPath);

    // The button makes its own copy of the image, so the local drawable may go out of scope.
    // Ownership of the button passes to the caller.
    button->setImages (&arrowImage);
    return button.release();
}

void LookAndFeelNorvane::layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                                     juce::DirectoryContentsDisplayComponent* fileList,
                                                     juce::FilePreviewComponent* preview, juce::ComboBox* pathBox,
                                                     juce::TextEditor* fileNameBox, juce::Button* goUpButton)
{
    const int left = 20, top = 5;
    // Margins of 20 px at the sides and 5 px above and below; the clamps keep a very small browser
    // from giving negative sizes.
    const int w = juce::jmax (0, browser.getWidth() - 40);
    const int h = juce::jmax (0, browser.getHeight() - 10);

    const int topRow = juce::jmin (h, 22);

    if (pathBox != nullptr)
    {
        // The 50 px held back are the 6 px gap and the 44 px button. In a browser 300 px wide, w
        // is 260: the path box covers 20 to 230 and the button 236 to 280.
        pathBox->setBounds (left, top, w - 50, topRow);

        // Set on every pass, so the menu colours win over anything the browser's owner set.
        pathBox->setColour (juce::ComboBox::backgroundColourId, colourScheme.getUIColour (UIColour::menuBackground));
        pathBox->setColour (juce::ComboBox::textColourId, colourScheme.getUIColour (UIColour::menuText));
        pathBox->setColour (juce::ComboBox::arrowColourId, colourScheme.getUIColour (UIColour::menuText));
    }

    if (goUpButton != nullptr)
        goUpButton->setBounds (left + (w - 50) + 6, top, 44, topRow);

    // The top row is served first and the bottom row gets what is left, so middleHeight cannot go
    // below 0: with h at 30 the rows get 22 and 8 and the middle 0.
    const int bottomRow = juce::jmin (h - topRow, 22);

    if (fileNameBox != nullptr)
    {
        // Keeps 20 px free to the left of the name box, or the whole width if there is less.
        const int labelSpace = juce::jmin (w, 20);
        fileNameBox->setBounds (left + labelSpace, top + h - bottomRow, w - labelSpace, bottomRow);
        fileNameBox->setColour (juce::TextEditor::backgroundColourId, colourScheme.getUIColour (UIColour::menuBackground));
        fileNameBox->setColour (juce::TextEditor::textColourId, colourScheme.getUIColour (UIColour::menuText));
    }

    const int middleHeight = h - topRow - bottomRow;
    int middleWidth = w;

    if (preview != nullptr)
    {
        // The preview takes the right third: with w at 260 it is 86 px wide from x 194, and the
        // list keeps the 174 px before it.
        const int previewWidth = w / 3;
        preview->setBounds (left + w - previewWidth, top + topRow, previewWidth, middleHeight);
        middleWidth = w - previewWidth;
    }

    // A null list fails the cast as well and is skipped. The list keeps a 10 px gap to the rows
    // above and below it; the height needs its clamp because the middle can be under 20 px high.
    if (auto* listComponent = dynamic_cast<juce::Component*> (fileList))
        listComponent->setBounds (left, top + topRow + 10, juce::jmax (0, middleWidth), juce::jmax (0, middleHeight - 20));
}
