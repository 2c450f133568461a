#pragma once

#include <string>

namespace BPrivate {

// A selection's text as the oldest programs take and give it: Latin-1, a
// character it cannot write as '?'.
std::string latin1_from_utf8(const std::string& text);
std::string utf8_from_latin1(const std::string& text);

} // namespace BPrivate
