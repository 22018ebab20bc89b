/*
 * Cuts a path to its first segment: "//projects/12" gives "/projects", an empty path or only
 * slashes "/".
 */
#include "explorers/slot_clipboard.h"

std::string dataRootOf (const std::string& path)
{
    const auto start = path.find_first_not_of ('/');
    if (start == std::string::npos)
        return "/";
    const auto end = path.find ('/', start);
    return "/" + path.substr (start, end == std::string::npos ? std::string::npos : end - start);
}
