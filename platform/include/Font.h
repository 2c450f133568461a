#pragma once

#include <SupportDefs.h>

#define B_FONT_FAMILY_LENGTH 63
#define B_FONT_STYLE_LENGTH 63

typedef char font_family[B_FONT_FAMILY_LENGTH + 1];
typedef char font_style[B_FONT_STYLE_LENGTH + 1];

// In the API's logical pixels: ascent above the baseline, descent below it,
// leading the extra space between lines.
struct B_EXPORT font_height {
	float ascent;
	float descent;
	float leading;
};

// Which fields BView::SetFont takes from a font.
enum {
	B_FONT_FAMILY_AND_STYLE = 0x00000001,
	B_FONT_SIZE = 0x00000002,
	B_FONT_SHEAR = 0x00000004,
	B_FONT_ROTATION = 0x00000008,
	B_FONT_SPACING = 0x00000010,
	B_FONT_ENCODING = 0x00000020,
	B_FONT_FACE = 0x00000040,
	B_FONT_FLAGS = 0x00000080,
	B_FONT_FALSE_BOLD_WIDTH = 0x00000100,
	B_FONT_ALL = 0x000001FF
};

// Face flags.
enum {
	B_ITALIC_FACE = 0x0001,
	B_UNDERSCORE_FACE = 0x0002,
	B_NEGATIVE_FACE = 0x0004,
	B_OUTLINED_FACE = 0x0008,
	B_STRIKEOUT_FACE = 0x0010,
	B_BOLD_FACE = 0x0020,
	B_REGULAR_FACE = 0x0040
};

enum { B_CHAR_SPACING = 0, B_STRING_SPACING = 1, B_BITMAP_SPACING = 2, B_FIXED_SPACING = 3 };

enum font_direction { B_FONT_LEFT_TO_RIGHT = 0, B_FONT_RIGHT_TO_LEFT = 1 };

#define B_UNICODE_UTF8 0

namespace BPrivate {
class FontAccess;
}

// A family, style and size, with the rest of the font state the views carry.
// Faces are found through fontconfig and shared by all fonts of a program;
// metrics are fractional and unhinted, so a string's width does not depend on
// the screen. A BFont is a small value: copy it freely; use it from one thread
// at a time (the shared faces behind it are thread-safe).
class B_EXPORT BFont {
public:
	// A copy of be_plain_font.
	BFont();
	BFont(const BFont& font);
	BFont(const BFont* font);
	~BFont() = default;

	// B_NAME_NOT_FOUND when no installed face answers to the family; the font
	// then keeps its previous family and style. "Swis721 BT" ("Roman",
	// "Bold") names Liberation Sans. A NULL style takes the family's regular.
	status_t SetFamilyAndStyle(const font_family family, const font_style style);
	void GetFamilyAndStyle(font_family* family, font_style* style) const;
	// The family and style that SetFamilyAndStyle was given (already mapped),
	// packed in one code: equal codes, equal faces.
	uint32 FamilyAndStyle() const;
	status_t SetFamilyAndStyle(uint32 code);
	status_t SetFamilyAndFace(const font_family family, uint16 face);

	// Sizes outside [0.1, 10000] or not finite are ignored.
	void SetSize(float size);
	float Size() const;
	// Degrees; 90 is upright. Kept in [45, 135].
	void SetShear(float shear);
	float Shear() const;
	// Degrees counter-clockwise.
	void SetRotation(float rotation);
	float Rotation() const;
	void SetFalseBoldWidth(float width);
	float FalseBoldWidth() const;
	void SetSpacing(uint8 spacing);
	uint8 Spacing() const;
	void SetEncoding(uint8 encoding);
	uint8 Encoding() const;
	// B_BOLD_FACE and B_ITALIC_FACE choose the style; the others are kept.
	void SetFace(uint16 face);
	uint16 Face() const;
	void SetFlags(uint32 flags);
	uint32 Flags() const;
	font_direction Direction() const;
	bool IsFixed() const;

	void GetHeight(font_height* height) const;
	// Widths of UTF-8 strings; length counts bytes and stops at a NUL.
	float StringWidth(const char* string) const;
	float StringWidth(const char* string, int32 length) const;
	void GetStringWidths(
		const char* stringArray[], const int32 lengthArray[], int32 numStrings, float widthArray[]) const;

	BFont& operator=(const BFont& font);
	bool operator==(const BFont& font) const;
	bool operator!=(const BFont& font) const;

	void PrintToStream() const;

private:
	friend class BPrivate::FontAccess;

	// For the global fonts: constant initialised, so they are valid before
	// any constructor of the program runs.
	constexpr BFont(const char* family, const char* style, float size, uint16 face)
		: fFamily(),
		  fStyle(),
		  fSize(size),
		  fShear(90),
		  fRotation(0),
		  fFalseBoldWidth(0),
		  fSpacing(B_CHAR_SPACING),
		  fEncoding(B_UNICODE_UTF8),
		  fFace(face),
		  fFlags(0)
	{
		for (int32 i = 0; i < B_FONT_FAMILY_LENGTH && family[i] != '\0'; i++)
			fFamily[i] = family[i];
		for (int32 i = 0; i < B_FONT_STYLE_LENGTH && style[i] != '\0'; i++)
			fStyle[i] = style[i];
	}

	font_family fFamily;
	font_style fStyle;
	float fSize;
	float fShear;
	float fRotation;
	float fFalseBoldWidth;
	uint8 fSpacing;
	uint8 fEncoding;
	uint16 fFace;
	uint32 fFlags;
};

// Valid for the whole program, from before main() to after exit().
extern B_EXPORT const BFont* be_plain_font;
extern B_EXPORT const BFont* be_bold_font;
extern B_EXPORT const BFont* be_fixed_font;

B_EXPORT int32 count_font_families();
B_EXPORT status_t get_font_family(int32 index, font_family* name, uint32* flags = NULL);
B_EXPORT int32 count_font_styles(font_family name);
B_EXPORT status_t get_font_style(font_family family, int32 index, font_style* name, uint32* flags = NULL);
