#include <Font.h>

#include "interface/FontCache.h"
#include "interface/FontPrivate.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// Copies from into to, cut to size - 1 bytes and terminated.
void CopyName(char* to, const char* from, size_t size)
{
	snprintf(to, size, "%s", from);
}

} // namespace

namespace BPrivate {

// Reaches the font's private name fields and constructor for the free functions here, which are
// not members.
class FontAccess {
public:
	// Must stay constexpr: the constinit globals below are built with it, and would not compile if
	// it needed code at run time.
	static constexpr BFont Make(const char* family, const char* style, float size, uint16 face)
	{
		return BFont(family, style, size, face);
	}

	// The entry belongs to the cache and is shared by all fonts of the same two names; callers
	// must not free it.
	static const FontEntry* Entry(const BFont& font) { return FontCache::Default().Entry(font.fFamily, font.fStyle); }

	static void SetNames(BFont& font, const std::string& family, const std::string& style)
	{
		CopyName(font.fFamily, family.c_str(), sizeof(font.fFamily));
		CopyName(font.fStyle, style.c_str(), sizeof(font.fStyle));
	}
};

} // namespace BPrivate

using BPrivate::FontAccess;
using BPrivate::FontCache;

namespace {

// Constant initialised: valid before any constructor of the program runs and
// after every destructor.
constexpr float kDefaultPlainSize = 10;

// Not const, since ConfigurePlainFontSize() resizes the first two. constinit makes the compiler
// refuse an initialiser that would have to run at start-up.
constinit BFont sPlainFont = FontAccess::Make("Liberation Sans", "Regular", kDefaultPlainSize, B_REGULAR_FACE);
constinit BFont sBoldFont = FontAccess::Make("Liberation Sans", "Bold", kDefaultPlainSize, B_BOLD_FACE);
constinit BFont sFixedFont = FontAccess::Make("Liberation Mono", "Regular", 12, B_REGULAR_FACE);

// SetSize() ignores sizes outside these two limits instead of clamping to them.
const float kMinSize = 0.1f;
const float kMaxSize = 10000;

// The plain and bold fonts' size may be set by the user, in logical pixels:
// REPLICANTS_PLAIN_FONT_SIZE. Windows built from layouts then rescale to it.
const float kMinConfiguredSize = 6;
const float kMaxConfiguredSize = 72;

// Returns true only when a size was applied. An unset or empty variable is passed over silently; a
// bad one is reported and leaves the default of 10. The fixed font keeps its 12 in either case.
bool ConfigurePlainFontSize()
{
	const char* value = getenv("REPLICANTS_PLAIN_FONT_SIZE");
	if (value == NULL || value[0] == '\0')
		return false;
	char* end = NULL;
	float size = strtof(value, &end);
	// The whole value must be a number: "14" is taken, while "14pt" stops at the "p" and is
	// refused. The range test is negated so that NaN, which fails both comparisons, is refused
	// too.
	if (end == value || *end != '\0' || !(size >= kMinConfiguredSize && size <= kMaxConfiguredSize)) {
		fprintf(stderr, "REPLICANTS_PLAIN_FONT_SIZE: \"%s\" is not a size from %g to %g; %g is used\n", value,
			kMinConfiguredSize, kMaxConfiguredSize, kDefaultPlainSize);
		return false;
	}
	sPlainFont.SetSize(size);
	sBoldFont.SetSize(size);
	return true;
}

// Exists so that its initialiser runs at start-up. Constructors of other globals that run before
// it still see the plain and bold fonts at size 10.
[[maybe_unused]] const bool sPlainFontConfigured = ConfigurePlainFontSize();

bool ContainsWord(const std::string& style, const char* word)
{
	return strcasestr(style.c_str(), word) != NULL;
}

// Derives the face bits from the words in a style name, in any case: "Bold Oblique" gives bold and
// italic, and a name with none of the words gives regular, so the result is not 0.
uint16 FaceOfStyle(const std::string& style)
{
	uint16 face = 0;
	if (ContainsWord(style, "bold"))
		face |= B_BOLD_FACE;
	if (ContainsWord(style, "italic") || ContainsWord(style, "oblique"))
		face |= B_ITALIC_FACE;
	return face != 0 ? face : uint16(B_REGULAR_FACE);
}

// Length bytes of string up to a NUL, with every byte that does not start a
// well-formed UTF-8 sequence replaced by U+FFFD.
std::string ValidUTF8(const char* string, int32 length)
{
	std::string text;
	if (string == NULL || length <= 0)
		return text;
	// Stops at a NUL or at length, whichever comes first, so a length beyond the terminator does
	// no harm and an unterminated string is not read past its length.
	size_t size = strnlen(string, size_t(length));
	text.reserve(size);
	const uint8* bytes = reinterpret_cast<const uint8*>(string);
	size_t i = 0;
	while (i < size) {
		uint8 lead = bytes[i];
		size_t count = 0;
		uint32 minimum = 0;
		if (lead < 0x80) {
			text += char(lead);
			i++;
			// The leads 0xc0 and 0xc1 are left out below, as they could only spell codes under
			// 0x80 in two bytes, and those above 0xf4, as they would pass U+10FFFF. For them count
			// stays 0, which marks the byte as invalid.
			continue;
		} else if (lead >= 0xc2 && lead <= 0xdf) {
			count = 1;
			minimum = 0x80;
		} else if (lead >= 0xe0 && lead <= 0xef) {
			count = 2;
			minimum = 0x800;
		} else if (lead >= 0xf0 && lead <= 0xf4) {
			count = 3;
			minimum = 0x10000;
		}
		bool valid = count > 0 && i + count < size;
		// The mask keeps the lead's payload bits: 0x1f, 0x0f or 0x07 for a count of 1, 2 or 3. For
		// e2 80 a6 the lead gives 2, the next byte makes 0x80, and the last makes 0x2026, the
		// ellipsis.
		uint32 code = lead & (0x3f >> count);
		for (size_t k = 1; valid && k <= count; k++) {
			if ((bytes[i + k] & 0xc0) != 0x80)
				valid = false;
			else
				code = (code << 6) | (bytes[i + k] & 0x3f);
		}
		// Refuses codes spelt with more bytes than they need (e0 80 80 gives 0, under the minimum
		// 0x800), codes past the end of Unicode, and surrogates.
		if (valid && (code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)))
			valid = false;
		if (valid) {
			text.append(string + i, count + 1);
			i += count + 1;
		} else {
			text += "\xef\xbf\xbd";
			// Only the one byte is skipped, so a good character right after a broken sequence is
			// still found. A cut-off e2 80 at the end therefore becomes two replacement
			// characters.
			i++;
		}
	}
	return text;
}

} // namespace

namespace BPrivate {

// How much larger the plain font is than the size 10 the layouts assume: 1 by default, 1.5 for a
// configured size of 15.
float font_scale()
{
	return sPlainFont.Size() / kDefaultPlainSize;
}

} // namespace BPrivate

const BFont* be_plain_font = &sPlainFont;
const BFont* be_bold_font = &sBoldFont;
const BFont* be_fixed_font = &sFixedFont;

// Copies the plain font as it is now, so fonts made after start-up take over a configured size.
BFont::BFont() : BFont(*be_plain_font)
{}

BFont::BFont(const BFont& font) = default;

BFont::BFont(const BFont* font) : BFont(font != NULL ? *font : *be_plain_font)
{}

status_t BFont::SetFamilyAndStyle(const font_family family, const font_style style)
{
	std::string mappedFamily;
	std::string mappedStyle;
	FontCache::MapName(family != NULL ? family : fFamily, style, &mappedFamily, &mappedStyle);
	std::string actualStyle;
	if (!FontCache::Default().FindStyle(mappedFamily, mappedStyle, &actualStyle)) {
		if (!FontCache::IsStandIn(mappedFamily))
			return B_NAME_NOT_FOUND;
		actualStyle = mappedStyle.empty() ? "Regular" : mappedStyle;
	}
	FontAccess::SetNames(*this, mappedFamily, actualStyle);
	// Taken from the style that was found, which may differ from the one asked for.
	fFace = FaceOfStyle(actualStyle);
	return B_OK;
}

void BFont::GetFamilyAndStyle(font_family* family, font_style* style) const
{
	if (family != NULL)
		CopyName(*family, fFamily, sizeof(font_family));
	if (style != NULL)
		CopyName(*style, fStyle, sizeof(font_style));
}

// The number is given out by the cache in the order names are first asked for, so it has meaning
// only within this process and must not be stored.
uint32 BFont::FamilyAndStyle() const
{
	return FontCache::Default().Code(fFamily, fStyle);
}

status_t BFont::SetFamilyAndStyle(uint32 code)
{
	std::string family;
	std::string style;
	if (!FontCache::Default().Names(code, &family, &style))
		return B_BAD_VALUE;
	return SetFamilyAndStyle(family.c_str(), style.c_str());
}

// The family has to be set first: that resets the style to the regular one, and SetFace() then
// looks for its style within the new family.
status_t BFont::SetFamilyAndFace(const font_family family, uint16 face)
{
	status_t status = SetFamilyAndStyle(family, NULL);
	if (status != B_OK)
		return status;
	SetFace(face);
	return B_OK;
}

void BFont::SetSize(float size)
{
	if (std::isfinite(size) && size >= kMinSize && size <= kMaxSize)
		fSize = size;
}

float BFont::Size() const
{
	return fSize;
}

void BFont::SetShear(float shear)
{
	// Non-finite values are ignored, others are clamped to 45 to 135 degrees; 90 is upright. The
	// limits keep the cotangent the cache computes between -1 and 1.
	if (std::isfinite(shear))
		fShear = std::fmin(std::fmax(shear, 45.0f), 135.0f);
}

float BFont::Shear() const
{
	return fShear;
}

void BFont::SetRotation(float rotation)
{
	// The remainder keeps its sign: 450 becomes 90, and -450 becomes -90.
	if (std::isfinite(rotation))
		fRotation = std::fmod(rotation, 360.0f);
}

float BFont::Rotation() const
{
	return fRotation;
}

void BFont::SetFalseBoldWidth(float width)
{
	if (std::isfinite(width))
		fFalseBoldWidth = width;
}

float BFont::FalseBoldWidth() const
{
	return fFalseBoldWidth;
}

void BFont::SetSpacing(uint8 spacing)
{
	fSpacing = spacing;
}

uint8 BFont::Spacing() const
{
	return fSpacing;
}

void BFont::SetEncoding(uint8 encoding)
{
	fEncoding = encoding;
}

uint8 BFont::Encoding() const
{
	return fEncoding;
}

void BFont::SetFace(uint16 face)
{
	bool bold = (face & B_BOLD_FACE) != 0;
	bool italic = (face & B_ITALIC_FACE) != 0;
	const char* style = bold && italic ? "Bold Italic" : bold ? "Bold" : italic ? "Italic" : "Regular";
	std::string actualStyle;
	// Passing fFamily back in is fine, because the string parameter makes a copy of it before the
	// field is written.
	if (FontCache::Default().FindStyle(fFamily, style, &actualStyle))
		FontAccess::SetNames(*this, fFamily, actualStyle);
	else if (FontCache::IsStandIn(fFamily))
		FontAccess::SetNames(*this, fFamily, style);
	// Regular cannot stand beside bold or italic: bold with regular becomes bold alone. Other bits
	// are kept, and 0 becomes regular.
	if ((face & (B_BOLD_FACE | B_ITALIC_FACE)) != 0)
		face &= ~B_REGULAR_FACE;
	fFace = face != 0 ? face : uint16(B_REGULAR_FACE);
}

uint16 BFont::Face() const
{
	return fFace;
}

void BFont::SetFlags(uint32 flags)
{
	fFlags = flags;
}

uint32 BFont::Flags() const
{
	return fFlags;
}

font_direction BFont::Direction() const
{
	return B_FONT_LEFT_TO_RIGHT;
}

bool BFont::IsFixed() const
{
	// Answers for the face really loaded, which may be a generic one standing in for the named
	// family.
	return FontAccess::Entry(*this)->fixed;
}

void BFont::GetHeight(font_height* height) const
{
	BPrivate::font_height_of(*this, height);
}

float BFont::StringWidth(const char* string) const
{
	return string != NULL ? BPrivate::string_width(*this, string, int32(strlen(string))) : 0;
}

float BFont::StringWidth(const char* string, int32 length) const
{
	return BPrivate::string_width(*this, string, length);
}

void BFont::GetStringWidths(
	const char* stringArray[], const int32 lengthArray[], int32 numStrings, float widthArray[]) const
{
	if (stringArray == NULL || lengthArray == NULL || widthArray == NULL)
		return;
	// A NULL string in the array measures 0, and each length is cut at the string's NUL.
	for (int32 i = 0; i < numStrings; i++)
		widthArray[i] = BPrivate::string_width(*this, stringArray[i], lengthArray[i]);
}

BFont& BFont::operator=(const BFont& font) = default;

// Names are compared by case and sizes exactly, so two fonts that draw the same may still be
// unequal.
bool BFont::operator==(const BFont& font) const
{
	return strcmp(fFamily, font.fFamily) == 0 && strcmp(fStyle, font.fStyle) == 0 && fSize == font.fSize &&
		fShear == font.fShear && fRotation == font.fRotation && fFalseBoldWidth == font.fFalseBoldWidth &&
		fSpacing == font.fSpacing && fEncoding == font.fEncoding && fFace == font.fFace && fFlags == font.fFlags;
}

bool BFont::operator!=(const BFont& font) const
{
	return !(*this == font);
}

void BFont::PrintToStream() const
{
	printf("BFont { family \"%s\", style \"%s\", size %g, shear %g, rotation %g, face 0x%x }\n", fFamily, fStyle, fSize,
		fShear, fRotation, fFace);
}

int32 count_font_families()
{
	return int32(FontCache::Default().Families().size());
}

status_t get_font_family(int32 index, font_family* name, uint32* flags)
{
	if (name == NULL)
		return B_BAD_VALUE;
	// The list is built again, sorted, on each call, so an index matches an earlier count only
	// while the installed fonts stay the same.
	std::vector<std::string> families = FontCache::Default().Families();
	if (index < 0 || size_t(index) >= families.size())
		return B_BAD_VALUE;
	CopyName(*name, families[size_t(index)].c_str(), sizeof(font_family));
	if (flags != NULL)
		*flags = 0;
	return B_OK;
}

int32 count_font_styles(font_family name)
{
	return name != NULL ? int32(FontCache::Default().Styles(name).size()) : 0;
}

status_t get_font_style(font_family family, int32 index, font_style* name, uint32* flags)
{
	if (family == NULL || name == NULL)
		return B_BAD_VALUE;
	std::vector<std::string> styles = FontCache::Default().Styles(family);
	if (index < 0 || size_t(index) >= styles.size())
		return B_BAD_VALUE;
	CopyName(*name, styles[size_t(index)].c_str(), sizeof(font_style));
	if (flags != NULL)
		*flags = 0;
	return B_OK;
}

namespace BPrivate {

// The face is borrowed from the cache; a caller that keeps it needs a reference of its own.
cairo_font_face_t* font_face(const BFont& font)
{
	return FontAccess::Entry(font)->face;
}

// Returns a reference that the caller must release with cairo_scaled_font_destroy().
cairo_scaled_font_t* scaled_font(const BFont& font)
{
	return FontCache::Default().ScaledFont(FontAccess::Entry(font), font.Size(), font.Shear(), font.Rotation());
}

void get_font_options(cairo_font_options_t* options)
{
	// The same hinting and antialiasing as the cache's own scaled fonts use, so that text laid out
	// with these options agrees with string_width().
	if (options == NULL)
		return;
	cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
	cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
	cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
}

void apply_font(cairo_t* cr, const BFont& font)
{
	if (cr == NULL)
		return;
	cairo_scaled_font_t* scaled = scaled_font(font);
	cairo_set_font_face(cr, cairo_scaled_font_get_font_face(scaled));
	cairo_matrix_t matrix;
	cairo_scaled_font_get_font_matrix(scaled, &matrix);
	cairo_set_font_matrix(cr, &matrix);
	cairo_font_options_t* options = cairo_font_options_create();
	cairo_scaled_font_get_font_options(scaled, options);
	cairo_set_font_options(cr, options);
	cairo_font_options_destroy(options);
	// Released last, because the face set above is only borrowed from the scaled font; the context
	// holds its own reference by now.
	cairo_scaled_font_destroy(scaled);
}

void show_string(cairo_t* cr, const BFont& font, const char* string, int32 length)
{
	if (cr == NULL)
		return;
	std::string text = ValidUTF8(string, length);
	if (text.empty())
		return;
	apply_font(cr, font);
	cairo_show_text(cr, text.c_str());
}

void font_height_of(const BFont& font, font_height* height)
{
	if (height == NULL)
		return;
	// Measured upright and unrotated, so a slanted or turned font reports the same line height as
	// a plain one.
	cairo_scaled_font_t* scaled = FontCache::Default().ScaledFont(FontAccess::Entry(font), font.Size(), 90, 0);
	cairo_font_extents_t extents;
	cairo_scaled_font_extents(scaled, &extents);
	bool ok = cairo_scaled_font_status(scaled) == CAIRO_STATUS_SUCCESS;
	cairo_scaled_font_destroy(scaled);
	// A font cairo cannot load still gets a usable height: 9 and 2 at size 10.
	if (!ok) {
		*height = {font.Size() * 0.9f, font.Size() * 0.2f, 0};
		return;
	}
	double ascent = extents.ascent;
	double descent = extents.descent;
	double leading = std::fmax(0, extents.height - ascent - descent);
	// A face standing in for the layouts' plain face reports that face's
	// height at any size, split between ascent and descent as its own is;
	// glyphs and widths stay its own.
	font_family family;
	font.GetFamilyAndStyle(&family, NULL);
	double design = FontCache::DesignLineHeight(family) * font.Size();
	if (design > 0 && ascent + descent > 0) {
		// At size 10 the design height is 11.987 while Liberation Sans measures about 11.172, so
		// both parts grow by about 1.073 and keep their ratio. The leading was taken before this
		// and is not scaled.
		double factor = design / (ascent + descent);
		ascent *= factor;
		descent *= factor;
	}
	height->ascent = float(ascent);
	height->descent = float(descent);
	height->leading = float(leading);
}

float string_width(const BFont& font, const char* string, int32 length)
{
	std::string text = ValidUTF8(string, length);
	if (text.empty())
		return 0;
	cairo_scaled_font_t* scaled = FontCache::Default().ScaledFont(FontAccess::Entry(font), font.Size(), 90, 0);
	cairo_text_extents_t extents;
	cairo_scaled_font_text_extents(scaled, text.c_str(), &extents);
	bool ok = cairo_scaled_font_status(scaled) == CAIRO_STATUS_SUCCESS;
	cairo_scaled_font_destroy(scaled);
	// The advance, not the inked width, so trailing spaces count and the widths of adjoining
	// pieces can be added up.
	return ok ? float(extents.x_advance) : 0;
}

// The string belongs to the cache entry and must not be freed. It is empty when no font file was
// found.
const char* font_file(const BFont& font, int32* index)
{
	const FontEntry* entry = FontAccess::Entry(font);
	if (index != NULL)
		*index = entry->index;
	return entry->file.c_str();
}

} // namespace BPrivate
