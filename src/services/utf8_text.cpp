#include "services/utf8_text.h"

bool isWellFormedUtf8 (const uint8_t* text, size_t size)
{
    for (size_t i = 0; i < size;)
    {
        const auto lead = text[i];
        size_t extra = 0;
        uint32_t minimum = 0, value = 0;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        if ((lead & 0xe0) == 0xc0)
            extra = 1, minimum = 0x80, value = lead & 0x1fu;
        else if ((lead & 0xf0) == 0xe0)
            extra = 2, minimum = 0x800, value = lead & 0x0fu;
        else if ((lead & 0xf8) == 0xf0)
            extra = 3, minimum = 0x10000, value = lead & 0x07u;
        else
            return false;
        if (i + extra >= size)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            if ((text[i + k] & 0xc0) != 0x80)
                return false;
            value = (value << 6) | (text[i + k] & 0x3fu);
        }
        if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}
