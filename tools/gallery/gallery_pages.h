#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

// One PNG file of the gallery. render runs on the message thread with LookAndFeelNorvane
// installed as the application installs it.
struct GalleryPage
{
    juce::String fileName; // e.g. "hue-palettes.png"
    std::function<juce::Image()> render;
};

// Every page, in the order they are written.
std::vector<GalleryPage> makeGalleryPages();

// The pages of each part of the user interface (pages/*.cpp).
void addLookAndFeelPages (std::vector<GalleryPage>& pages);
void addWidgetPages (std::vector<GalleryPage>& pages);
void addFrameworkComponentPages (std::vector<GalleryPage>& pages);
void addPanelPages (std::vector<GalleryPage>& pages);
