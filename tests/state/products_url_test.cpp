/*
 * Checks the form of the product list addresses and which one a version string selects.
 */
#include <gtest/gtest.h>

#include "state/products_url.h"

TEST (ProductsUrl, BothAddressesNameTheProductListOverHttps)
{
    EXPECT_EQ (productsUrl, productsUrlPrerelease);
    EXPECT_TRUE (productsUrl.startsWith ("https://"));
    EXPECT_TRUE (productsUrl.endsWith ("/products.json"));
    EXPECT_TRUE (juce::URL (productsUrl).isWellFormed());
    EXPECT_EQ (juce::URL (productsUrl).getSubPath(), "products.json");
}

TEST (ProductsUrl, PreReleaseVersionsUseThePreReleaseList)
{
    // Compares addresses, not text: both strings are equal, so only the object returned by
    // reference shows which list was chosen.
    EXPECT_EQ (&productsUrlForVersion ("1.2.3-beta"), &productsUrlPrerelease);
    EXPECT_EQ (&productsUrlForVersion ("1.2.3"), &productsUrl);
}
