/*
 * Finds installed fonts through fontconfig, loads them with FreeType and hands them out as cairo
 * faces and scaled fonts. A family and style lead to an entry, the entry to a face shared by file
 * and index, and the entry with a size, shear and rotation to a scaled font. One mutex guards the
 * tables; the public methods that use them take it, and the private helpers expect it to be held
 * already. Entries and faces are kept once made, so pointers to them stay good, while scaled fonts
 * are counted references and their table is emptied when full.
 */
#include "interface/FontCache.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <strings.h>

namespace BPrivate {

namespace {

// The names our layouts were drawn with and the metric-compatible faces
// that stand in for them. lineHeight is the original face's ascent plus
// descent in ems where the layouts depend on it, 0 where they do not.
struct NameMapping {
	// Both names are compared without regard to case. The style table shares this type and leaves
	// lineHeight 0.
	const char* from;
	const char* to;
	double lineHeight;
};

// The layouts' plain face measures 2455 units of a 2048-unit em from ascent
// to descent (11.9873046875 at size 10, the layouts' "designfsize").
// Liberation Sans has its glyph widths but only 2288 units of height, which
// would make every layout shrink its views by 4 %.
const NameMapping kFamilyMappings[] = {
	{"Swis721 BT", "Liberation Sans", 2455.0 / 2048.0},
	{"Dutch801 Rm BT", "Liberation Serif", 0},
	{"Courier10 BT", "Liberation Mono", 0},
};

const NameMapping kStyleMappings[] = {
	{"Roman", "Regular", 0},
};

// Scaled fonts kept; a program uses a handful, archives can name any size.
const size_t kMaxScaledFonts = 256;

// Only its address matters: cairo uses it to tell this user data from others'.
const cairo_user_data_key_t kFreeTypeFaceKey = {};

// Called by cairo when a font face loses its last reference, so the FreeType face lives as long as
// the cairo face that draws from it.
void DoneFace(void* face)
{
	FT_Done_Face(static_cast<FT_Face>(face));
}

// Returns a copy, since fontconfig's string goes away with the pattern; empty when the property is
// absent.
std::string PatternString(FcPattern* pattern, const char* object, int n = 0)
{
	FcChar8* value = NULL;
	if (FcPatternGetString(pattern, object, n, &value) != FcResultMatch || value == NULL)
		return std::string();
	return reinterpret_cast<const char*>(value);
}

// Fontconfig answers a match request with the closest font it has, even for an unknown name, so a
// match must be checked for the family. A font may carry several family names, and each is tried
// until the index runs out.
bool HasFamily(FcPattern* pattern, const std::string& family)
{
	for (int n = 0;; n++) {
		FcChar8* value = NULL;
		if (FcPatternGetString(pattern, FC_FAMILY, n, &value) != FcResultMatch)
			return false;
		if (strcasecmp(reinterpret_cast<const char*>(value), family.c_str()) == 0)
			return true;
	}
}

bool HasStyle(FcPattern* pattern, const std::string& style)
{
	for (int n = 0;; n++) {
		FcChar8* value = NULL;
		if (FcPatternGetString(pattern, FC_STYLE, n, &value) != FcResultMatch)
			return false;
		if (strcasecmp(reinterpret_cast<const char*>(value), style.c_str()) == 0)
			return true;
	}
}

// The best installed match for family and style; the caller destroys it.
FcPattern* Match(const std::string& family, const std::string& style)
{
	FcPattern* pattern = FcPatternCreate();
	if (pattern == NULL)
		return NULL;
	FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
	if (!style.empty())
		FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style.c_str()));
	FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
	// Both substitutions must come before FcFontMatch(), which expects a pattern completed with
	// the configuration's rules and the defaults.
	FcConfigSubstitute(NULL, pattern, FcMatchPattern);
	FcDefaultSubstitute(pattern);
	FcResult result;
	FcPattern* match = FcFontMatch(NULL, pattern, &result);
	FcPatternDestroy(pattern);
	return match;
}

} // namespace

FontCache& FontCache::Default()
{
	// Never destroyed: fonts are used by threads and destructors that run
	// during exit.
	static FontCache* sCache = new FontCache;
	return *sCache;
}

FontCache::FontCache() : fLibrary(NULL), fOptions(cairo_font_options_create())
{
	FcInit();
	FT_Library library = NULL;
	// On failure fLibrary stays NULL, and _Face() then falls back to cairo's own face.
	if (FT_Init_FreeType(&library) == 0)
		fLibrary = library;
	// Without hinting, glyph advances grow in proportion to the size, so a layout keeps its
	// proportions when it is rescaled.
	cairo_font_options_set_hint_style(fOptions, CAIRO_HINT_STYLE_NONE);
	cairo_font_options_set_hint_metrics(fOptions, CAIRO_HINT_METRICS_OFF);
	cairo_font_options_set_antialias(fOptions, CAIRO_ANTIALIAS_GRAY);
	cairo_font_options_set_subpixel_order(fOptions, CAIRO_SUBPIXEL_ORDER_DEFAULT);
}

// Unknown names pass through unchanged and NULL becomes an empty string. It reads only constant
// tables, so it needs no lock.
void FontCache::MapName(const char* family, const char* style, std::string* mappedFamily, std::string* mappedStyle)
{
	*mappedFamily = family != NULL ? family : "";
	*mappedStyle = style != NULL ? style : "";
	for (const NameMapping& mapping : kFamilyMappings) {
		if (strcasecmp(mappedFamily->c_str(), mapping.from) == 0) {
			*mappedFamily = mapping.to;
			break;
		}
	}
	for (const NameMapping& mapping : kStyleMappings) {
		if (strcasecmp(mappedStyle->c_str(), mapping.from) == 0) {
			*mappedStyle = mapping.to;
			break;
		}
	}
}

// Looks at the replacement names, not the original ones: true for "Liberation Sans", false for
// "Swis721 BT".
bool FontCache::IsStandIn(const std::string& family)
{
	for (const NameMapping& mapping : kFamilyMappings) {
		if (strcasecmp(family.c_str(), mapping.to) == 0)
			return true;
	}
	return false;
}

// In ems, to be multiplied by the font size. Liberation Sans gives about 1.199; 0 means that the
// face's own height is to be used.
double FontCache::DesignLineHeight(const std::string& family)
{
	for (const NameMapping& mapping : kFamilyMappings) {
		if (strcasecmp(family.c_str(), mapping.to) == 0)
			return mapping.lineHeight;
	}
	return 0;
}

// True when the family is installed, even if the style is not: actualStyle then names the nearest
// style there is. It is left untouched when the answer is false.
bool FontCache::FindStyle(const std::string& family, const std::string& style, std::string* actualStyle)
{
	if (family.empty())
		return false;
	std::lock_guard<std::mutex> lock(fLock);
	auto known = fStyles.find(std::make_pair(family, style));
	// Misses are remembered as well as hits, so a name that is not installed is searched for only
	// once. A font installed later under a name already asked for is not noticed.
	if (known != fStyles.end()) {
		if (known->second.first)
			*actualStyle = known->second.second;
		return known->second.first;
	}
	FcPattern* match = Match(family, style.empty() ? std::string("Regular") : style);
	if (match == NULL)
		return false;
	bool found = HasFamily(match, family);
	std::string answer;
	// A style the font has keeps the caller's spelling; otherwise the matched font's own first
	// style name is the answer.
	if (found)
		answer = !style.empty() && HasStyle(match, style) ? style : PatternString(match, FC_STYLE);
	FcPatternDestroy(match);
	fStyles[std::make_pair(family, style)] = std::make_pair(found, answer);
	if (found)
		*actualStyle = answer;
	return found;
}

// Does not return NULL: an unknown family gets a generic face under the name asked for. Entries
// are allocated singly and kept, so the pointer can be held without the lock and serves as part of
// the scaled fonts' key.
const FontEntry* FontCache::Entry(const std::string& family, const std::string& style)
{
	std::lock_guard<std::mutex> lock(fLock);
	auto found = fEntries.find(std::make_pair(family, style));
	if (found != fEntries.end())
		return found->second;

	FontEntry* entry = new FontEntry;
	entry->family = family;
	entry->style = style;
	entry->index = 0;
	entry->fixed = false;
	FcPattern* match = Match(family, style);
	if (match == NULL || !HasFamily(match, family)) {
		// Without the face, the generic family stands in, not whatever
		// fontconfig found closest to a name it does not know.
		if (match != NULL)
			FcPatternDestroy(match);
		// Keeps text in columns when a fixed-width family is missing: "Liberation Mono" falls back
		// to monospace, other names without "mono" to sans-serif.
		bool mono = strcasestr(family.c_str(), "mono") != NULL;
		match = Match(mono ? "monospace" : "sans-serif", style);
	}
	if (match != NULL) {
		entry->file = PatternString(match, FC_FILE);
		int index = 0;
		if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
			entry->index = index;
		int spacing = FC_PROPORTIONAL;
		// Fontconfig's character cell spacing ranks above FC_MONO, so it counts as fixed too.
		if (FcPatternGetInteger(match, FC_SPACING, 0, &spacing) == FcResultMatch)
			entry->fixed = spacing >= FC_MONO;
		FcPatternDestroy(match);
	}
	// Runs with the lock held, which _Face() relies on. An empty file name is fine here and yields
	// the fallback face.
	entry->face = _Face(entry->file, entry->index);
	fEntries[std::make_pair(family, style)] = entry;
	return entry;
}

uint32 FontCache::Code(const std::string& family, const std::string& style)
{
	std::lock_guard<std::mutex> lock(fLock);
	// The family's number goes in the upper 16 bits and the style's in the lower: family 2 with
	// style 5 is 0x00020005.
	return (uint32(_Intern(fFamilyNames, family)) << 16) | uint32(_Intern(fStyleNames, style));
}

bool FontCache::Names(uint32 code, std::string* family, std::string* style)
{
	std::lock_guard<std::mutex> lock(fLock);
	size_t familyID = code >> 16;
	size_t styleID = code & 0xffff;
	// Rejects numbers that Code() has not given out, leaving both strings as they were.
	if (familyID >= fFamilyNames.size() || styleID >= fStyleNames.size())
		return false;
	*family = fFamilyNames[familyID];
	*style = fStyleNames[styleID];
	return true;
}

// Returns a reference of the caller's own, to be released with cairo_scaled_font_destroy(); the
// table keeps another.
cairo_scaled_font_t* FontCache::ScaledFont(const FontEntry* entry, float size, float shear, float rotation)
{
	std::lock_guard<std::mutex> lock(fLock);
	auto key = std::make_tuple(entry, size, shear, rotation);
	auto found = fScaledFonts.find(key);
	if (found != fScaledFonts.end())
		return cairo_scaled_font_reference(found->second);

	cairo_matrix_t matrix;
	cairo_matrix_init_scale(&matrix, size, size);
	// The exact comparison lets upright text skip the trigonometry, whose rounding would leave a
	// tiny slant.
	if (shear != 90) {
		// Upright at 90 degrees; smaller angles lean the glyphs right.
		double slant = std::cos(shear * M_PI / 180) / std::sin(shear * M_PI / 180);
		cairo_matrix_t shearing;
		// Heights above the baseline are negative y, so the minus sign moves them right: at 45
		// degrees the slant is 1, and a point 10 above the baseline shifts 10 to the right.
		cairo_matrix_init(&shearing, 1, 0, -slant, 1, 0, 0);
		cairo_matrix_multiply(&matrix, &shearing, &matrix);
	}
	if (rotation != 0) {
		// Counter-clockwise on a screen whose y axis points down.
		cairo_matrix_t turning;
		cairo_matrix_init_rotate(&turning, -rotation * M_PI / 180);
		// Applied last, so the glyphs lean relative to their own baseline and are then turned as a
		// whole.
		cairo_matrix_multiply(&matrix, &matrix, &turning);
	}
	cairo_matrix_t identity;
	cairo_matrix_init_identity(&identity);
	cairo_scaled_font_t* scaled = cairo_scaled_font_create(entry->face, &matrix, &identity, fOptions);
	if (fScaledFonts.size() >= kMaxScaledFonts) {
		// Drops only the table's references; a scaled font that a caller still uses lives on until
		// the caller releases it.
		for (auto& pair : fScaledFonts)
			cairo_scaled_font_destroy(pair.second);
		fScaledFonts.clear();
	}
	fScaledFonts[key] = scaled;
	return cairo_scaled_font_reference(scaled);
}

std::vector<std::string> FontCache::Families()
{
	std::lock_guard<std::mutex> lock(fLock);
	// Every installed face reports its family, so the set removes the repeats; it also gives the
	// sorted order that indexes rely on.
	std::set<std::string> families;
	FcPattern* pattern = FcPatternCreate();
	FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, NULL);
	FcFontSet* set = pattern != NULL && objects != NULL ? FcFontList(NULL, pattern, objects) : NULL;
	for (int i = 0; set != NULL && i < set->nfont; i++) {
		std::string family = PatternString(set->fonts[i], FC_FAMILY);
		// Longer names are left out rather than cut, since a cut name would not match its family
		// again.
		if (!family.empty() && family.size() <= 63)
			families.insert(family);
	}
	if (set != NULL)
		FcFontSetDestroy(set);
	if (objects != NULL)
		FcObjectSetDestroy(objects);
	if (pattern != NULL)
		FcPatternDestroy(pattern);
	return std::vector<std::string>(families.begin(), families.end());
}

std::vector<std::string> FontCache::Styles(const std::string& family)
{
	std::lock_guard<std::mutex> lock(fLock);
	std::set<std::string> styles;
	FcPattern* pattern = FcPatternCreate();
	FcObjectSet* objects = FcObjectSetBuild(FC_STYLE, NULL);
	FcFontSet* set = NULL;
	if (pattern != NULL && objects != NULL) {
		// Limits the list to this family; an unknown one gives an empty result.
		FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
		set = FcFontList(NULL, pattern, objects);
	}
	for (int i = 0; set != NULL && i < set->nfont; i++) {
		std::string style = PatternString(set->fonts[i], FC_STYLE);
		if (!style.empty() && style.size() <= 63)
			styles.insert(style);
	}
	if (set != NULL)
		FcFontSetDestroy(set);
	if (objects != NULL)
		FcObjectSetDestroy(objects);
	if (pattern != NULL)
		FcPatternDestroy(pattern);
	return std::vector<std::string>(styles.begin(), styles.end());
}

// The caller must hold the lock. Entries whose names lead to the same file and index share one
// face, which stays the cache's property.
cairo_font_face_t* FontCache::_Face(const std::string& file, int32 index)
{
	auto key = std::make_pair(file, index);
	auto found = fFaces.find(key);
	if (found != fFaces.end())
		return found->second;

	cairo_font_face_t* face = NULL;
	FT_Face ftFace = NULL;
	if (fLibrary != NULL && !file.empty() &&
		FT_New_Face(static_cast<FT_Library>(fLibrary), file.c_str(), index, &ftFace) == 0) {
		face = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
		if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS ||
			cairo_font_face_set_user_data(face, &kFreeTypeFaceKey, ftFace, DoneFace) != CAIRO_STATUS_SUCCESS) {
			// The clean-up function is not attached at this point, so the FreeType face is
			// released by hand, after the cairo face that refers to it.
			cairo_font_face_destroy(face);
			FT_Done_Face(ftFace);
			face = NULL;
		}
	}
	if (face == NULL) {
		// No file at all: cairo's own face still draws something.
		face = cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
	}
	// The fallback face is stored as well, so a file that failed to load is not tried again.
	fFaces[key] = face;
	return face;
}

int32 FontCache::_Intern(std::vector<std::string>& names, const std::string& name)
{
	// Names are only ever appended, so a number once given out keeps its meaning. The search is
	// linear and tells upper from lower case.
	auto found = std::find(names.begin(), names.end(), name);
	if (found != names.end())
		return int32(found - names.begin());
	// Keeps each number within the 16 bits Code() has for it: the highest is 0xfffe.
	if (names.size() >= 0xffff)
		return 0;
	names.push_back(name);
	return int32(names.size() - 1);
}

} // namespace BPrivate
