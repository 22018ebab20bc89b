/*
 * A graphics context that draws nothing and lists the operations it is asked for. A stack of
 * states holds the transform, clip, fill, opacity and font; each drawing call copies the top state
 * into an Operation, places its bounds in device coordinates and appends it to the record. The
 * clip is tracked and reported to the painting code but does not filter the record, so an
 * operation outside it is listed as well. The queries then read the record, and textRuns joins
 * single glyphs back into strings.
 */
#include "testing/ui/recording_graphics_context.h"

#include <cmath>

namespace ferrin::testing
{
RecordingGraphicsContext::RecordingGraphicsContext (juce::Rectangle<int> deviceBounds)
{
    // The bottom state stays on the stack for good, so stack.back() is valid in every method.
    State initial;
    initial.clip = deviceBounds.toFloat();
    initial.fill = juce::FillType (juce::Colours::black);
    stack.push_back (initial);
}

void RecordingGraphicsContext::clear()
{
    // The state stack is left alone: transform, clip and font carry on into what is recorded next.
    recorded.clear();
    added.clear();
}

std::vector<RecordingGraphicsContext::Operation> RecordingGraphicsContext::operationsOfKind (Kind kind) const
{
    std::vector<Operation> result;

    for (const auto& operation : recorded)
        if (operation.kind == kind)
            result.push_back (operation);

    return result;
}

std::vector<RecordingGraphicsContext::Operation> RecordingGraphicsContext::fills() const
{
    std::vector<Operation> result;

    for (const auto& operation : recorded)
        if (operation.kind == Kind::fillRect || operation.kind == Kind::fillPath)
            result.push_back (operation);

    return result;
}

// Walks the glyphs in drawing order and extends the current run while the font, colour, transform
// and baseline stay the same and the glyph does not step back.
std::vector<RecordingGraphicsContext::TextRun> RecordingGraphicsContext::textRuns() const
{
    std::vector<TextRun> runs;
    const Operation* previous = nullptr;
    float previousEnd = 0.0f;

    for (const auto& operation : recorded)
    {
        if (operation.kind != Kind::glyph)
        {
            // Anything drawn between two glyphs ends the run, even if the second would have fitted
            // on.
            previous = nullptr;
            continue;
        }

        // The glyph number is read as a character code, so the text is right for faces that number
        // their glyphs that way.
        const auto character = juce::String::charToString ((juce::juce_wchar) operation.glyph);
        const auto advance = operation.font.getStringWidthFloat (character);
        // Half a unit of overlap is allowed. If the last glyph ended at x = 30, one at 29.6
        // continues the run and one at 29.4 starts a new one.
        const bool continues = previous != nullptr && previous->font == operation.font
            && previous->colour == operation.colour && previous->transform == operation.transform
            && juce::approximatelyEqual (previous->origin.y, operation.origin.y)
            && operation.origin.x >= previousEnd - 0.5f;

        if (! continues)
            runs.push_back ({ {}, operation.font, operation.colour, {}, operation.transform });
        else if (operation.origin.x - previousEnd > operation.font.getStringWidthFloat (" ") * 0.5f)
            runs.back().text << " ";

        auto& run = runs.back();
        run.text << character;
        // The origin lies on the baseline, so the box begins one ascent above it.
        const juce::Rectangle<float> box (operation.origin.x, operation.origin.y - operation.font.getAscent(),
                                          advance, operation.font.getHeight());
        const auto deviceBox = box.transformedBy (operation.transform);
        run.bounds = run.bounds.isEmpty() ? deviceBox : run.bounds.getUnion (deviceBox);

        previous = &operation;
        previousEnd = operation.origin.x + advance;
    }

    return runs;
}

std::optional<RecordingGraphicsContext::TextRun> RecordingGraphicsContext::findTextRun (const juce::String& text) const
{
    for (auto& run : textRuns())
        if (run.text == text)
            return run;

    return std::nullopt;
}

void RecordingGraphicsContext::setOrigin (juce::Point<int> origin)
{
    const auto shift = juce::AffineTransform::translation ((float) origin.x, (float) origin.y);
    // The new shift applies first, in local coordinates, and the existing transform after it.
    // Under a scale of 2, an origin of (10, 5) puts the local zero point at device (20, 10).
    stack.back().transform = shift.followedBy (stack.back().transform);
    // Kept as passed in and in call order; restoreState does not take it out again.
    added.push_back (shift);
}

void RecordingGraphicsContext::addTransform (const juce::AffineTransform& transform)
{
    stack.back().transform = transform.followedBy (stack.back().transform);
    added.push_back (transform);
}

float RecordingGraphicsContext::getPhysicalPixelScaleFactor()
{
    // The determinant is the factor by which areas grow, so its root is the factor for lengths: a
    // scale of 2 both ways gives 4, hence 2. Rotation leaves it unchanged and abs copes with
    // mirroring.
    return std::sqrt (std::abs (stack.back().transform.getDeterminant()));
}

bool RecordingGraphicsContext::clipToRectangle (const juce::Rectangle<int>& area)
{
    auto& state = stack.back();
    // The clip is one upright rectangle in device coordinates. A rotated area therefore counts as
    // its bounding box, which is larger than the area itself.
    state.clip = state.clip.getIntersection (area.toFloat().transformedBy (state.transform));
    return ! state.clip.isEmpty();
}

bool RecordingGraphicsContext::clipToRectangleList (const juce::RectangleList<int>& areas)
{
    // Reduced to the bounding box, so gaps between the rectangles count as inside the clip.
    return clipToRectangle (areas.getBounds());
}

void RecordingGraphicsContext::clipToPath (const juce::Path& path, const juce::AffineTransform& transform)
{
    auto& state = stack.back();
    // The path's own transform comes first, then the state's, to reach the device space of the
    // clip.
    state.clip = state.clip.getIntersection (path.getBoundsTransformed (transform.followedBy (state.transform)));
}

void RecordingGraphicsContext::clipToImageAlpha (const juce::Image& image, const juce::AffineTransform& transform)
{
    auto& state = stack.back();
    state.clip = state.clip.getIntersection (image.getBounds().toFloat().transformedBy (transform.followedBy (state.transform)));
}

bool RecordingGraphicsContext::clipRegionIntersects (const juce::Rectangle<int>& area)
{
    const auto& state = stack.back();
    return state.clip.intersects (area.toFloat().transformedBy (state.transform));
}

juce::Rectangle<int> RecordingGraphicsContext::getClipBounds() const
{
    const auto& state = stack.back();

    if (state.clip.isEmpty())
        return {};

    // Callers expect local coordinates, so the device clip is taken back through the inverse and
    // rounded outwards to whole units.
    return state.clip.transformedBy (state.transform.inverted()).getSmallestIntegerContainer();
}

bool RecordingGraphicsContext::isClipEmpty() const
{
    return stack.back().clip.isEmpty();
}

void RecordingGraphicsContext::saveState()
{
    stack.push_back (stack.back());
}

void RecordingGraphicsContext::restoreState()
{
    jassert (stack.size() > 1);

    if (stack.size() > 1)
        stack.pop_back();
}

void RecordingGraphicsContext::beginTransparencyLayer (float opacity)
{
    // A layer is a saved state with its opacity multiplied in: 0.5 inside 0.5 records 0.25. Each
    // begin needs its end, which also undoes transform, clip, fill and font changes made within
    // the layer.
    saveState();
    stack.back().opacity *= opacity;
}

void RecordingGraphicsContext::endTransparencyLayer()
{
    restoreState();
}

void RecordingGraphicsContext::setFill (const juce::FillType& fill)
{
    stack.back().fill = fill;
}

void RecordingGraphicsContext::setOpacity (float opacity)
{
    stack.back().opacity = opacity;
}

RecordingGraphicsContext::Operation RecordingGraphicsContext::makeOperation (Kind kind) const
{
    const auto& state = stack.back();
    Operation operation;
    operation.kind = kind;
    operation.fill = state.fill;
    // The fill's own opacity and the state's multiply, and the colour below gets the same factor.
    // A gradient or image fill has no single colour and reports transparent black; look at the
    // fill for those.
    operation.fill.setOpacity (state.fill.getOpacity() * state.opacity);
    operation.colour = state.fill.isColour() ? state.fill.colour.withMultipliedAlpha (state.opacity)
                                             : juce::Colours::transparentBlack;
    operation.transform = state.transform;
    operation.font = state.font;
    return operation;
}

void RecordingGraphicsContext::addFilledArea (juce::Path area, Kind kind, bool replaces)
{
    auto operation = makeOperation (kind);
    // From here the path is in device coordinates, although the operation still carries the
    // transform; applying it again would move the shape twice. The bounds must be read before the
    // path is moved away.
    area.applyTransform (operation.transform);
    operation.bounds = area.getBounds();
    operation.path = std::move (area);
    operation.replacesContents = replaces;
    recorded.push_back (std::move (operation));
}

void RecordingGraphicsContext::fillRect (const juce::Rectangle<int>& area, bool replaceExistingContents)
{
    juce::Path path;
    path.addRectangle (area);
    addFilledArea (std::move (path), Kind::fillRect, replaceExistingContents);
}

void RecordingGraphicsContext::fillRect (const juce::Rectangle<float>& area)
{
    juce::Path path;
    path.addRectangle (area);
    addFilledArea (std::move (path), Kind::fillRect);
}

void RecordingGraphicsContext::fillRectList (const juce::RectangleList<float>& areas)
{
    // Each rectangle becomes an operation of its own, so a list of three adds three to the record.
    for (const auto& area : areas)
        fillRect (area);
}

void RecordingGraphicsContext::fillPath (const juce::Path& path, const juce::AffineTransform& transform)
{
    // Works on a copy, since the path's own transform must be applied before addFilledArea adds
    // the state's.
    juce::Path area (path);
    area.applyTransform (transform);
    addFilledArea (std::move (area), Kind::fillPath);
}

void RecordingGraphicsContext::drawImage (const juce::Image& image, const juce::AffineTransform& transform)
{
    auto operation = makeOperation (Kind::image);
    operation.transform = transform.followedBy (operation.transform);
    operation.bounds = image.getBounds().toFloat().transformedBy (operation.transform);
    operation.colour = juce::Colours::transparentBlack;
    recorded.push_back (std::move (operation));
}

void RecordingGraphicsContext::drawLine (const juce::Line<float>& line)
{
    auto operation = makeOperation (Kind::line);
    auto start = line.getStart(), end = line.getEnd();
    // The end points become device points in place. A level or upright line then has bounds of
    // zero height or width, which isEmpty() reports as empty.
    operation.transform.transformPoints (start.x, start.y, end.x, end.y);
    operation.line = { start, end };
    operation.bounds = juce::Rectangle<float> (start, end);
    recorded.push_back (std::move (operation));
}

void RecordingGraphicsContext::setFont (const juce::Font& font)
{
    stack.back().font = font;
}

const juce::Font& RecordingGraphicsContext::getFont()
{
    return stack.back().font;
}

void RecordingGraphicsContext::drawGlyph (int glyphNumber, const juce::AffineTransform& transform)
{
    auto operation = makeOperation (Kind::glyph);
    operation.glyph = glyphNumber;
    // Unlike the bounds, the origin stays in local coordinates, without the state's transform:
    // textRuns compares origins with font advances, which are local, and applies the transform
    // itself.
    operation.origin = juce::Point<float>().transformedBy (transform);
    const auto& font = operation.font;
    operation.bounds = juce::Rectangle<float> (0.0f, -font.getAscent(),
                                               font.getStringWidthFloat (juce::String::charToString ((juce::juce_wchar) glyphNumber)),
                                               font.getHeight())
                           .transformedBy (transform.followedBy (operation.transform));
    recorded.push_back (std::move (operation));
}

std::unique_ptr<RecordingGraphicsContext> recordPainting (juce::Component& component)
{
    auto context = std::make_unique<RecordingGraphicsContext> (component.getLocalBounds());
    juce::Graphics g (*context);
    // The true ignores the component's own alpha, so a faded component is recorded at full
    // strength.
    component.paintEntireComponent (g, true);
    return context;
}
} // namespace ferrin::testing
