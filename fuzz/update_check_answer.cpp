// Arbitrary bytes as the update service's product list, and as version texts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "services/update_checker.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::string text (reinterpret_cast<const char*> (data), size);

    const auto product = UpdateChecker::parseProductData ("Ferrin", text);
    if (product.productName != "Ferrin")
        __builtin_trap();

    for (const int part : UpdateChecker::parseVersion (text))
        if (part < 0)
            __builtin_trap();

    // Two version texts from one input: split at the first NUL or in the middle.
    auto split = text.find ('\0');
    if (split == std::string::npos)
        split = text.size() / 2;
    const auto offered = text.substr (0, split);
    const auto current = text.substr (std::min (split + 1, text.size()));
    if (UpdateChecker::isNewerVersion (offered, current) && UpdateChecker::isNewerVersion (current, offered))
        __builtin_trap();
    if (UpdateChecker::isNewerVersion (offered, offered))
        __builtin_trap();
    return 0;
}
