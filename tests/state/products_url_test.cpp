#include <gtest/gtest.h>

#include <juce_data_structures/juce_data_structures.h>

#include "state/identifiers.h"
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
    EXPECT_EQ (&productsUrlForVersion ("1.2.3-beta"), &productsUrlPrerelease);
    EXPECT_EQ (&productsUrlForVersion ("1.2.3"), &productsUrl);
}

TEST (Identifiers, ConstantsAreTheirOwnTextAndShareOneProperty)
{
    juce::ValueTree meta (IDs::META);
    meta.setProperty (juce::Identifier ("targetMachine"), 1, nullptr);
    meta.setProperty (IDs::targetMachine, 7, nullptr);
    EXPECT_EQ (meta.getNumProperties(), 1);
    EXPECT_EQ (IDs::DeviceAvailable.toString(), "DeviceAvailable");
    EXPECT_EQ (IDs::FILE.toString(), "FILE");
}
