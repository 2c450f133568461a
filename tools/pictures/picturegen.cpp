// Draws the programs' pictures: picturegen SKEVO_FOLDER HOLDRA_FOLDER
// TRAY_FOLDER DESKTOP_FOLDER DEMO_FOLDER [PREVIEW_FOLDER]. The preview folder gets the
// palette icons magnified, as the platform will show them.

#include "DropZone.h"
#include "IconArt.h"
#include "ImageFiles.h"

#include <cstdio>
#include <fontconfig/fontconfig.h>
#include <string>

namespace {

// DrawDropZone() wraps its drops at these sizes, and the fixed drops are placed for them, with
// centres as far out as x 124 and y 116. A much smaller tile would crowd them together and leave
// Mist() less room for its droplets, which it keeps trying to place until it has them all.
const int kPictureWidth = 128;
const int kPictureHeight = 121;
// Near 15 KB for the picture.
const int kPictureQuality = 85;
// The raw files hold one byte a pixel and no header, so 32 gives 1024 bytes and 16 gives 256; only
// the file name tells the size.
const int kPaletteIconSizes[] = {32, 16};
// The desktop's icon theme sizes.
const int kDesktopIconSizes[] = {16, 32, 48, 128};
const int kPreviewMagnify = 12;

typedef void (*IconDrawer)(cairo_t* cr, int size);

// The strings go into the desktop entry unescaped, so none may contain a line break, and the two
// lists end each item with a semicolon.
struct Program {
	const char* name;
	// The command in bin/ that starts it.
	const char* command;
	// Also the stem of the icon files: "skevo" gives skevo-icon-32.raw and skevo-48.png.
	const char* iconName;
	// What it is, for menus that show that beside or instead of its name.
	const char* genericName;
	const char* comment;
	// One main category, so that a menu lists it once, and its additional ones.
	const char* categories;
	// Words a menu's search finds the program by, beyond its name.
	const char* keywords;
	IconDrawer draw;
};

const Program kSkevo = {"Skevo", "Skevo", "skevo", "Replicant Inspector",
	"Look into a shelf: its replicants and the images of its team", "Development;Debugger;",
	"replicant;inspector;shelf;library;", DrawSkevoIcon};
const Program kHoldra = {"Holdra", "Holdra", "holdra", "Replicant Container",
	"A container for replicants, kept between runs", "Utility;", "replicant;container;shelf;", DrawHoldraIcon};
const Program kTray = {"Tray", "replicants-tray", "replicants-tray", "Desk Bar",
	"A desk bar whose status area holds replicants", "Utility;", "replicant;deskbar;panel;tray;", DrawTrayIcon};
const Program kDesktop = {"Desktop", "replicants-desktop", "replicants-desktop", "Replicant Desktop",
	"A desktop that holds replicants", "Utility;", "replicant;desktop;background;", DrawDesktopIcon};
const Program kDemo = {"DemoReplicants", "DemoReplicants", "replicants-demo", "Replicant Examples",
	"A clock and a note to drag onto a shelf in another program", "Utility;", "replicant;clock;note;demo;",
	DrawDemoIcon};

// The caller owns the surface and must destroy it. A new ARGB32 surface starts out transparent,
// and what the drawer leaves untouched stays so.
cairo_surface_t* DrawIcon(const Program& program, int size)
{
	cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
	cairo_t* cr = cairo_create(surface);
	program.draw(cr, size);
	cairo_destroy(cr);
	return surface;
}

std::string DesktopEntry(const Program& program)
{
	return std::string("[Desktop Entry]\n") + "Type=Application\n" + "Name=" + program.name + "\n" +
		"GenericName=" + program.genericName + "\n" + "Comment=" + program.comment + "\n" + "Exec=" + program.command +
		"\n" + "Icon=" + program.iconName + "\n" + "StartupWMClass=" + program.name + "\n" +
		"Categories=" + program.categories + "\n" + "Keywords=" + program.keywords + "\n";
}

bool Report(bool written, const std::string& path)
{
	if (!written)
		fprintf(stderr, "picturegen: cannot write %s\n", path.c_str());
	return written;
}

// Carries on after a failed write, so one run reports every file that fails; the result is true
// only if all were written.
bool WriteProgram(const Program& program, const std::string& folder, const std::string& previews)
{
	bool ok = true;
	for (int size : kPaletteIconSizes) {
		cairo_surface_t* surface = DrawIcon(program, size);
		std::vector<uint8> icon = QuantizeIcon(surface);
		cairo_surface_destroy(surface);
		std::string leaf = std::string(program.iconName) + "-icon-" + std::to_string(size);
		std::string path = folder + "/" + leaf + ".raw";
		// The write stands left of && so that an earlier failure can't skip it. Building the
		// string from iterators keeps zero bytes, which are valid palette indices.
		ok = Report(WriteBytes(path, std::string(icon.begin(), icon.end())), path) && ok;
		if (!previews.empty()) {
			cairo_surface_t* preview = PalettePreview(icon, size, kPreviewMagnify);
			path = previews + "/" + leaf + "-preview.png";
			ok = Report(WritePng(preview, path), path) && ok;
			cairo_surface_destroy(preview);
		}
	}
	// Drawn anew at each size, not scaled, because the drawers snap lines to whole pixels and drop
	// details by size.
	for (int size : kDesktopIconSizes) {
		cairo_surface_t* surface = DrawIcon(program, size);
		std::string path = folder + "/" + program.iconName + "-" + std::to_string(size) + ".png";
		ok = Report(WritePng(surface, path), path) && ok;
		cairo_surface_destroy(surface);
	}
	std::string path = folder + "/" + program.name + ".desktop";
	return Report(WriteBytes(path, DesktopEntry(program)), path) && ok;
}

} // namespace

int main(int argc, char** argv)
{
	// The count includes the program's own name: five folders make 6, the preview folder 7. Wrong
	// usage exits with 2, a failed write with 1.
	if (argc != 6 && argc != 7) {
		fprintf(stderr,
			"usage: picturegen SKEVO_FOLDER HOLDRA_FOLDER TRAY_FOLDER DESKTOP_FOLDER DEMO_FOLDER [PREVIEW_FOLDER]\n");
		return 2;
	}
	std::string skevo = argv[1];
	std::string holdra = argv[2];
	std::string previews = argc == 7 ? argv[6] : "";

	bool ok = WriteProgram(kSkevo, skevo, previews);
	ok = WriteProgram(kHoldra, holdra, previews) && ok;
	ok = WriteProgram(kTray, argv[3], previews) && ok;
	ok = WriteProgram(kDesktop, argv[4], previews) && ok;
	ok = WriteProgram(kDemo, argv[5], previews) && ok;

	cairo_surface_t* picture = DrawDropZone(kPictureWidth, kPictureHeight);
	std::string path = holdra + "/DropZone.jpeg";
	ok = Report(WriteJpeg(picture, path, kPictureQuality), path) && ok;
	if (!previews.empty()) {
		path = previews + "/DropZone.png";
		ok = Report(WritePng(picture, path), path) && ok;
	}
	// The last surface must go before cairo's static data is reset, and fontconfig is shut down
	// last, since cairo's font caches hold its objects.
	cairo_surface_destroy(picture);
	// Leaves nothing behind for a leak checker.
	cairo_debug_reset_static_data();
	FcFini();
	return ok ? 0 : 1;
}
