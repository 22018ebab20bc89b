/*
 * Collects the gallery's pages in writing order, one group after another.
 */
#include "gallery_pages.h"

std::vector<GalleryPage> makeGalleryPages()
{
    std::vector<GalleryPage> pages;
    addLookAndFeelPages (pages);
    addWidgetPages (pages);
    addFrameworkComponentPages (pages);
    addPanelPages (pages);
    return pages;
}
