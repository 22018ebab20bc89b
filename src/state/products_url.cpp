/*
 * Joins the host set at build time into constant addresses through adjacent string literals, and
 * returns a reference to one of them depending on a hyphen in the version.
 */
#include "state/products_url.h"

#ifndef FERRIN_PRODUCTS_HOST
#error "FERRIN_PRODUCTS_HOST must name the update service's host"
#endif

const juce::String productsUrl { "https://" FERRIN_PRODUCTS_HOST "/products.json" };
const juce::String productsUrlPrerelease { "https://" FERRIN_PRODUCTS_HOST "/products.json" };

const juce::String& productsUrlForVersion (const juce::String& version)
{
    return version.containsChar ('-') ? productsUrlPrerelease : productsUrl;
}
