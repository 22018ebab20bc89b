#pragma once

// Mix-in of the program's hue-tinted components. The hue selects one of the look-and-feel's
// palettes (hue_palette.h); it only tints painting and never changes layout or behaviour.
//
// Setting the hue on a component stores it, hands it on to every direct child that is itself a
// HasHue (through that child's own, possibly overridden, setHue, so a whole tree of tinted
// widgets follows one call on its outermost member) and repaints. A child that is not a HasHue
// stops the hue: its own children keep theirs. Message thread only when the object is a component.
class HasHue
{
public:
    virtual ~HasHue() = default;

    // Overrides call this first. No range check: hues outside 0 to 17 take the transparent palette.
    virtual void setHue (int newHue);

    int hue = defaultHue;

    static constexpr int defaultHue = 9; // the neutral grey palette
};
