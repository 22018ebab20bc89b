#include "gallery_pages.h"

std::vector<GalleryPage> makeGalleryPages()
{
    std::vector<GalleryPage> pages;
    addLookAndFeelPages (pages);
    addFrameworkComponentPages (pages);
    return pages;
}
