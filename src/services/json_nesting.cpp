#include "services/json_nesting.h"

bool jsonNestingWithin (std::string_view text, int maxDepth)
{
    int depth = 0;
    char quote = 0; // the quote that opened the string being read, 0 outside strings
    bool escaped = false;

    for (const char c : text)
    {
        if (quote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                quote = 0;
            continue;
        }

        // The framework's parser takes single-quoted strings too.
        if (c == '"' || c == '\'')
            quote = c;
        else if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return false;
        }
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
    }
    return true;
}
