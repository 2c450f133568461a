#pragma once

#include <SupportDefs.h>

#include <cairo.h>

#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace BPrivate {

// A family and style as fontconfig resolved them. Entries live as long as
// the program: fonts refer to them by pointer without counting.
struct FontEntry {
	std::string family;
	std::string style;
	std::string file;
	int32 index;
	bool fixed;
	cairo_font_face_t* face;
};

// The program's faces: fontconfig finds a file for a family and style,
// FreeType opens it, and one cairo face serves every font using that
// (file, index). Everything here is thread-safe.
class FontCache {
public:
	static FontCache& Default();

	// Maps the names the layouts use ("Swis721 BT", "Roman") to installed
	// ones; other names are kept.
	static void MapName(const char* family, const char* style, std::string* mappedFamily, std::string* mappedStyle);
	// True for the families the layouts' names map to: they stand for the
	// platform's faces even where those are not installed.
	static bool IsStandIn(const std::string& family);
	// The ascent plus descent, in ems, of the face a stand-in family stands
	// for, which its fonts report instead of their own; 0 for a family
	// whose own metrics stand.
	static double DesignLineHeight(const std::string& family);
	// False when no installed face has that family. Otherwise actualStyle
	// is style when the family has it, else the style fontconfig matched;
	// an empty style asks for the regular one.
	bool FindStyle(const std::string& family, const std::string& style, std::string* actualStyle);

	// The entry for an already mapped family and style; a stand-in face
	// (fontconfig's sans-serif, at worst cairo's own) when it is missing.
	const FontEntry* Entry(const std::string& family, const std::string& style);

	// Codes for FamilyAndStyle(): ids of names given out once and kept.
	uint32 Code(const std::string& family, const std::string& style);
	bool Names(uint32 code, std::string* family, std::string* style);

	// A new reference to the face at that matrix with the platform's
	// options.
	cairo_scaled_font_t* ScaledFont(const FontEntry* entry, float size, float shear, float rotation);

	std::vector<std::string> Families();
	std::vector<std::string> Styles(const std::string& family);

private:
	FontCache();
	~FontCache() = delete;

	cairo_font_face_t* _Face(const std::string& file, int32 index);
	static int32 _Intern(std::vector<std::string>& names, const std::string& name);

	std::mutex fLock;
	void* fLibrary;
	cairo_font_options_t* fOptions;
	std::map<std::pair<std::string, std::string>, FontEntry*> fEntries;
	// What FindStyle answered for each family and style asked for: a shelf
	// of many views asks the same again and again.
	std::map<std::pair<std::string, std::string>, std::pair<bool, std::string>> fStyles;
	std::map<std::pair<std::string, int32>, cairo_font_face_t*> fFaces;
	std::map<std::tuple<const FontEntry*, float, float, float>, cairo_scaled_font_t*> fScaledFonts;
	std::vector<std::string> fFamilyNames;
	std::vector<std::string> fStyleNames;
};

} // namespace BPrivate
