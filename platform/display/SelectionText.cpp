/*
 * Converts selection text between UTF-8 and Latin-1, one character at a time.
 */
#include "display/SelectionText.h"

#include <SupportDefs.h>

namespace BPrivate {

std::string latin1_from_utf8(const std::string& text)
{
	std::string latin1;
	for (size_t i = 0; i < text.size();) {
		uint8 byte = uint8(text[i]);
		uint32 code = byte;
		size_t length = 1;
		// "é" is c3 a9: (0x03 << 6) | 0x29 gives 0xe9, its Latin-1 byte.
		if (byte >= 0xc0 && byte < 0xe0 && i + 1 < text.size()) {
			code = ((byte & 0x1f) << 6) | (uint8(text[i + 1]) & 0x3f);
			length = 2;
		} else if (byte >= 0xe0) {
			length = byte >= 0xf0 ? 4 : 3;
			// Any value past 0xff will do: the whole sequence becomes a single '?'.
			code = 0x100;
		}
		latin1 += code < 0x100 ? char(code) : '?';
		i += length;
	}
	return latin1;
}

std::string utf8_from_latin1(const std::string& text)
{
	std::string utf8;
	for (char c : text) {
		uint8 byte = uint8(c);
		if (byte < 0x80) {
			utf8 += c;
		} else {
			utf8 += char(0xc0 | (byte >> 6));
			utf8 += char(0x80 | (byte & 0x3f));
		}
	}
	return utf8;
}

} // namespace BPrivate
