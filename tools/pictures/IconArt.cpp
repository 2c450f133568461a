#include "IconArt.h"

#include <algorithm>
#include <cmath>

namespace {

const double kGrid = 32.0;

struct Point {
	double x;
	double y;
};

void SetColor(cairo_t* cr, int red, int green, int blue, double alpha = 1.0)
{
	cairo_set_source_rgba(cr, red / 255.0, green / 255.0, blue / 255.0, alpha);
}

void Polygon(cairo_t* cr, std::initializer_list<Point> points)
{
	cairo_new_path(cr);
	for (const Point& point : points)
		cairo_line_to(cr, point.x, point.y);
	cairo_close_path(cr);
}

Point Offset(Point point, double dx, double dy)
{
	return {point.x + dx, point.y + dy};
}

// An outline one device pixel wide at the small sizes, a little finer than
// a grid unit at the large ones.
double OutlineWidth(int size)
{
	return std::max(kGrid / size, 0.75);
}

// The grid coordinate of the device pixel centre nearest to v, where a line
// one pixel wide falls on exactly one pixel.
double PixelCentre(double v, int size)
{
	double scale = size / kGrid;
	return (std::floor(v * scale) + 0.5) / scale;
}

// The grid coordinate of the pixel edge nearest to v.
double PixelEdge(double v, int size)
{
	double scale = size / kGrid;
	return std::round(v * scale) / scale;
}

// Soft shadows only where the icon keeps its alpha: the palette icons have
// none, and a half-transparent shadow would only muddy their edges.
bool HasSoftShadows(int size)
{
	return size >= 48;
}

// The path of a shape, drawn first moved down and right by offset and
// filled as its soft shadow where the size has room for one, then in place
// for the caller to paint.
template <typename Path>
void WithShadow(cairo_t* cr, int size, double offset, Path path)
{
	if (HasSoftShadows(size)) {
		SetColor(cr, 0, 0, 0, 0.25);
		path(offset);
		cairo_fill(cr);
	}
	path(0.0);
}

// Lays the 32-unit grid over the surface.
void BeginGrid(cairo_t* cr, int size)
{
	cairo_save(cr);
	cairo_scale(cr, size / kGrid, size / kGrid);
	cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

} // namespace

void DrawSkevoIcon(cairo_t* cr, int size)
{
	BeginGrid(cr, size);
	double outline = OutlineWidth(size);
	bool small = size <= 16;

	// The panel, its frame and title bar on whole pixels.
	double left = PixelCentre(8.5, size);
	double top = PixelCentre(7.5, size);
	double right = PixelCentre(29.5, size);
	double bottom = PixelCentre(29.5, size);
	double titleBottom = PixelCentre(13.5, size);
	WithShadow(cr, size, 2, [&](double d) { cairo_rectangle(cr, left + d, top + d, right - left, bottom - top); });
	cairo_pattern_t* body = cairo_pattern_create_linear(left, top, right, bottom);
	cairo_pattern_add_color_stop_rgb(body, 0, 0.97, 0.97, 0.99);
	cairo_pattern_add_color_stop_rgb(body, 1, 0.80, 0.81, 0.86);
	cairo_set_source(cr, body);
	cairo_fill_preserve(cr);
	cairo_pattern_destroy(body);
	SetColor(cr, 48, 48, 64);
	cairo_set_line_width(cr, outline);
	cairo_stroke(cr);

	// Title bar.
	cairo_rectangle(cr, left, top, right - left, titleBottom - top);
	cairo_pattern_t* title = cairo_pattern_create_linear(0, top, 0, titleBottom);
	cairo_pattern_add_color_stop_rgb(title, 0, 1.0, 0.88, 0.35);
	cairo_pattern_add_color_stop_rgb(title, 1, 0.95, 0.72, 0.0);
	cairo_set_source(cr, title);
	cairo_fill_preserve(cr);
	cairo_pattern_destroy(title);
	SetColor(cr, 48, 48, 64);
	cairo_stroke(cr);

	// The lines of a list inside it.
	SetColor(cr, 70, 100, 170);
	double rowWidth = small ? outline : std::max(outline, 1.5);
	cairo_set_line_width(cr, rowWidth);
	int rows = small ? 2 : 3;
	for (int i = 0; i < rows; i++) {
		double y = PixelCentre(small ? 19.0 + i * 6 : 18.5 + i * 4, size);
		double from = PixelEdge(i == 0 ? 17 : 12, size);
		double to = PixelEdge(27 - (i % 2) * 3, size);
		cairo_move_to(cr, from, y);
		cairo_line_to(cr, to, y);
		cairo_stroke(cr);
	}

	// The lens, with a shadow of its own on the panel.
	Point centre = {10, 10};
	double radius = 8;
	cairo_save(cr);
	if (!HasSoftShadows(size)) {
		// On the panel only, where it falls on something opaque.
		cairo_rectangle(cr, left, top, right - left, bottom - top);
		cairo_clip(cr);
	}
	cairo_pattern_t* shadow = cairo_pattern_create_radial(
		centre.x + 1.5, centre.y + 1.5, radius * 0.6, centre.x + 1.5, centre.y + 1.5, radius + 2);
	cairo_pattern_add_color_stop_rgba(shadow, 0, 0, 0, 0, 0.45);
	cairo_pattern_add_color_stop_rgba(shadow, 1, 0, 0, 0, 0);
	cairo_set_source(cr, shadow);
	cairo_arc(cr, centre.x + 1.5, centre.y + 1.5, radius + 2, 0, 2 * M_PI);
	cairo_fill(cr);
	cairo_pattern_destroy(shadow);
	cairo_restore(cr);

	cairo_arc(cr, centre.x, centre.y, radius, 0, 2 * M_PI);
	cairo_pattern_t* lens =
		cairo_pattern_create_radial(centre.x - 2.5, centre.y - 2.5, 0.5, centre.x, centre.y, radius);
	cairo_pattern_add_color_stop_rgb(lens, 0, 0.36, 0.38, 0.46);
	cairo_pattern_add_color_stop_rgb(lens, 0.55, 0.12, 0.13, 0.18);
	cairo_pattern_add_color_stop_rgb(lens, 1, 0.03, 0.03, 0.05);
	cairo_set_source(cr, lens);
	cairo_fill_preserve(cr);
	cairo_pattern_destroy(lens);
	SetColor(cr, 10, 10, 16);
	cairo_set_line_width(cr, outline);
	cairo_stroke(cr);

	if (!small) {
		// A faint inner ring, as a lens has.
		SetColor(cr, 120, 130, 160, 0.55);
		cairo_set_line_width(cr, outline * 0.8);
		cairo_arc(cr, centre.x, centre.y, radius - 2.5, M_PI * 0.15, M_PI * 1.1);
		cairo_stroke(cr);
	}
	// Its glint.
	cairo_save(cr);
	cairo_translate(cr, centre.x - 3, centre.y - 3.2);
	cairo_rotate(cr, -M_PI / 4);
	cairo_scale(cr, small ? 2.2 : 2.4, small ? 1.5 : 1.3);
	cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
	cairo_restore(cr);
	SetColor(cr, 255, 255, 255, 0.9);
	cairo_fill(cr);

	cairo_restore(cr);
}

void DrawHoldraIcon(cairo_t* cr, int size)
{
	BeginGrid(cr, size);
	double outline = OutlineWidth(size);
	cairo_set_line_width(cr, outline);

	// The rim of the opening and the bottom edge of the two faces seen.
	Point frontLeft = {3.5, 14.5};
	Point frontRight = {17.5, 18.5};
	Point backRight = {28.5, 12.5};
	Point backLeft = {14.5, 9.0};
	double depth = 12;
	Point frontLeftBottom = Offset(frontLeft, 0, depth);
	Point frontRightBottom = Offset(frontRight, 0, depth);
	Point backRightBottom = Offset(backRight, 0, depth);

	const int line[3] = {92, 58, 24};
	auto stroke = [&]() {
		SetColor(cr, line[0], line[1], line[2]);
		cairo_stroke(cr);
	};

	if (HasSoftShadows(size)) {
		SetColor(cr, 0, 0, 0, 0.22);
		Polygon(cr,
			{Offset(frontLeftBottom, 1, 0.5), Offset(frontRightBottom, 1, 1.2), Offset(backRightBottom, 2.5, 0.5),
				Offset(backRightBottom, 2.5, -2)});
		cairo_fill(cr);
	}

	// The back flap stands up behind the box, its inside towards us.
	Polygon(cr, {backLeft, backRight, Offset(backRight, 1.5, -9), Offset(backLeft, 1.0, -8)});
	SetColor(cr, 214, 170, 112);
	cairo_fill_preserve(cr);
	stroke();

	// The left flap falls open outwards.
	Polygon(cr, {frontLeft, backLeft, Offset(backLeft, -8.5, -2.5), Offset(frontLeft, -3.0, -5.5)});
	SetColor(cr, 232, 192, 136);
	cairo_fill_preserve(cr);
	stroke();

	// The dark inside: the far walls seen over the rim.
	Polygon(cr, {frontLeft, frontRight, backRight, backLeft});
	cairo_pattern_t* inside = cairo_pattern_create_linear(backLeft.x, backLeft.y, frontRight.x, frontRight.y);
	cairo_pattern_add_color_stop_rgb(inside, 0, 0.36, 0.22, 0.10);
	cairo_pattern_add_color_stop_rgb(inside, 1, 0.55, 0.37, 0.18);
	cairo_set_source(cr, inside);
	cairo_fill_preserve(cr);
	cairo_pattern_destroy(inside);
	stroke();

	// Front face, in the light.
	Polygon(cr, {frontLeft, frontRight, frontRightBottom, frontLeftBottom});
	cairo_pattern_t* front = cairo_pattern_create_linear(0, frontLeft.y, 0, frontRightBottom.y);
	cairo_pattern_add_color_stop_rgb(front, 0, 0.89, 0.72, 0.49);
	cairo_pattern_add_color_stop_rgb(front, 1, 0.80, 0.61, 0.38);
	cairo_set_source(cr, front);
	cairo_fill_preserve(cr);
	cairo_pattern_destroy(front);
	stroke();

	// Right face, in the shade.
	Polygon(cr, {frontRight, backRight, backRightBottom, frontRightBottom});
	cairo_pattern_t* side = cairo_pattern_create_linear(0, backRight.y, 0, frontRightBottom.y);
	cairo_pattern_add_color_stop_rgb(side, 0, 0.71, 0.52, 0.31);
	cairo_pattern_add_color_stop_rgb(side, 1, 0.60, 0.42, 0.23);
	cairo_set_source(cr, side);
	cairo_fill_preserve(cr);
	cairo_pattern_destroy(side);
	stroke();

	// Too many edges for 16 pixels: there the two near flaps stay off.
	if (size <= 16) {
		cairo_restore(cr);
		return;
	}
	// The right flap swings out over the shaded side, the front flap hangs
	// forward over the front face.
	Polygon(cr, {frontRight, backRight, Offset(backRight, 3.0, 4.0), Offset(frontRight, 3.5, 6.0)});
	SetColor(cr, 204, 156, 98);
	cairo_fill_preserve(cr);
	stroke();

	Polygon(cr, {frontLeft, frontRight, Offset(frontRight, -2.0, 5.5), Offset(frontLeft, -2.5, 4.5)});
	SetColor(cr, 238, 200, 146);
	cairo_fill_preserve(cr);
	stroke();

	cairo_restore(cr);
}

namespace {

void RoundedRectangle(cairo_t* cr, double left, double top, double right, double bottom, double radius)
{
	cairo_new_path(cr);
	cairo_arc(cr, right - radius, top + radius, radius, -M_PI / 2, 0);
	cairo_arc(cr, right - radius, bottom - radius, radius, 0, M_PI / 2);
	cairo_arc(cr, left + radius, bottom - radius, radius, M_PI / 2, M_PI);
	cairo_arc(cr, left + radius, top + radius, radius, M_PI, 3 * M_PI / 2);
	cairo_close_path(cr);
}

// Fills the path, keeping it, with a gradient from one colour (0 to 1 each)
// at the first point to another at the second.
void FillLinear(cairo_t* cr, Point from, Point to, const double fromColor[3], const double toColor[3])
{
	cairo_pattern_t* pattern = cairo_pattern_create_linear(from.x, from.y, to.x, to.y);
	cairo_pattern_add_color_stop_rgb(pattern, 0, fromColor[0], fromColor[1], fromColor[2]);
	cairo_pattern_add_color_stop_rgb(pattern, 1, toColor[0], toColor[1], toColor[2]);
	cairo_set_source(cr, pattern);
	cairo_fill_preserve(cr);
	cairo_pattern_destroy(pattern);
}

// Three lines of writing on a note, the first at top; the last is shorter.
void WriteLines(cairo_t* cr, int size, double outline, double left, double top, double right, double lastRight)
{
	SetColor(cr, 150, 120, 40);
	cairo_set_line_width(cr, std::max(outline, 1.0));
	for (int i = 0; i < 3; i++) {
		double y = PixelCentre(top + i * 3, size);
		cairo_move_to(cr, PixelEdge(left, size), y);
		cairo_line_to(cr, PixelEdge(i == 2 ? lastRight : right, size), y);
		cairo_stroke(cr);
	}
}

// A clock's two hands at ten past ten, with round ends.
void HandsAtTenPastTen(cairo_t* cr, Point centre, double radius, double width)
{
	cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
	cairo_set_line_width(cr, width);
	cairo_move_to(cr, centre.x, centre.y);
	cairo_line_to(cr, centre.x - radius * 0.5, centre.y - radius * 0.35);
	cairo_move_to(cr, centre.x, centre.y);
	cairo_line_to(cr, centre.x + radius * 0.55, centre.y - radius * 0.6);
	cairo_stroke(cr);
}

// A small clock's two hands, one pixel wide and on whole pixels, at three
// o'clock: one up, one to the right.
void HandsAtThree(cairo_t* cr, Point centre, double outline, double up, double right)
{
	cairo_set_line_width(cr, outline);
	cairo_move_to(cr, centre.x, centre.y + outline / 2);
	cairo_line_to(cr, centre.x, centre.y - up);
	cairo_move_to(cr, centre.x - outline / 2, centre.y);
	cairo_line_to(cr, centre.x + right, centre.y);
	cairo_stroke(cr);
}

} // namespace

void DrawTrayIcon(cairo_t* cr, int size)
{
	BeginGrid(cr, size);
	double outline = OutlineWidth(size);
	bool small = size <= 16;
	cairo_set_line_width(cr, outline);

	// The bar, on whole pixels; taller at 16 pixels, where the clock needs
	// the room.
	double left = PixelCentre(1.5, size);
	double right = PixelCentre(30.5, size);
	double top = PixelCentre(small ? 7.5 : 9.5, size);
	double bottom = PixelCentre(small ? 25.5 : 23.5, size);
	double radius = small ? 2 : 3;
	WithShadow(
		cr, size, 1.5, [&](double d) { RoundedRectangle(cr, left + d, top + d, right + d, bottom + d, radius); });
	const double barTop[3] = {0.90, 0.92, 0.95};
	const double barBottom[3] = {0.66, 0.70, 0.77};
	FillLinear(cr, {0, top}, {0, bottom}, barTop, barBottom);
	SetColor(cr, 48, 52, 64);
	cairo_stroke(cr);

	// Two tray items: small coloured squares.
	const struct {
		double x;
		int red, green, blue;
	} items[] = {{4, 214, 74, 58}, {small ? 10.5 : 10, 70, 150, 86}};
	double itemTop = PixelEdge(13, size);
	double itemBottom = PixelEdge(20, size);
	for (const auto& item : items) {
		double itemLeft = PixelEdge(item.x, size);
		double itemRight = PixelEdge(item.x + (small ? 4.5 : 5), size);
		cairo_rectangle(cr, itemLeft, itemTop, itemRight - itemLeft, itemBottom - itemTop);
		SetColor(cr, item.red, item.green, item.blue);
		cairo_fill(cr);
	}

	if (small) {
		// Too few pixels for a ring: a dark face, its two hands one pixel
		// wide and on whole pixels, at three o'clock.
		Point centre = {23, 17};
		cairo_arc(cr, centre.x, centre.y - 0.5, 7, 0, 2 * M_PI);
		SetColor(cr, 48, 52, 64);
		cairo_fill(cr);
		SetColor(cr, 255, 255, 250);
		HandsAtThree(cr, centre, outline, 5, 4);
		cairo_restore(cr);
		return;
	}
	// The clock face, its hands at ten past ten.
	Point centre = {23.5, 16.5};
	double faceRadius = 5.0;
	cairo_arc(cr, centre.x, centre.y, faceRadius, 0, 2 * M_PI);
	SetColor(cr, 255, 255, 250);
	cairo_fill_preserve(cr);
	SetColor(cr, 40, 40, 48);
	cairo_stroke(cr);
	HandsAtTenPastTen(cr, centre, faceRadius, std::max(outline, 1.2));

	cairo_restore(cr);
}

void DrawDesktopIcon(cairo_t* cr, int size)
{
	BeginGrid(cr, size);
	double outline = OutlineWidth(size);
	bool small = size <= 16;
	cairo_set_line_width(cr, outline);

	// The screen.
	double left = PixelCentre(1.5, size);
	double right = PixelCentre(30.5, size);
	double top = PixelCentre(4.5, size);
	double bottom = PixelCentre(27.5, size);
	WithShadow(cr, size, 1.5, [&](double d) { cairo_rectangle(cr, left + d, top + d, right - left, bottom - top); });
	if (HasSoftShadows(size)) {
		const double light[3] = {0.33, 0.52, 0.68};
		const double dark[3] = {0.17, 0.31, 0.43};
		FillLinear(cr, {left, top}, {right, bottom}, light, dark);
	} else {
		// The palette would band a gradient this dark.
		SetColor(cr, 51, 102, 152);
		cairo_fill_preserve(cr);
	}
	SetColor(cr, 24, 36, 52);
	cairo_stroke(cr);

	// The desk bar in its corner.
	double barLeft = PixelEdge(21, size);
	double barBottom = PixelEdge(small ? 8 : 8.5, size);
	cairo_rectangle(cr, barLeft, top + outline / 2, right - outline / 2 - barLeft, barBottom - top - outline / 2);
	SetColor(cr, 196, 202, 212);
	cairo_fill(cr);

	// The note, with its handle hatched into the bottom right corner.
	double noteLeft = PixelEdge(6, size);
	double noteTop = PixelEdge(11, size);
	double noteRight = PixelEdge(20, size);
	double noteBottom = PixelEdge(24, size);
	cairo_rectangle(cr, noteLeft, noteTop, noteRight - noteLeft, noteBottom - noteTop);
	SetColor(cr, 255, 236, 128);
	cairo_fill(cr);
	if (!small) {
		// A few lines of writing.
		WriteLines(cr, size, outline, 8, 14.5, 18, 14);
	}
	double handle = 4;
	cairo_rectangle(cr, noteRight - handle, noteBottom - handle, handle, handle);
	SetColor(cr, 60, 50, 0);
	cairo_fill(cr);
	if (HasSoftShadows(size)) {
		// The hatching of a handle: light diagonals across the square.
		cairo_save(cr);
		cairo_rectangle(cr, noteRight - handle, noteBottom - handle, handle, handle);
		cairo_clip(cr);
		SetColor(cr, 255, 236, 128);
		cairo_set_line_width(cr, std::max(outline * 0.8, 0.5));
		for (double d = handle / 3; d < handle * 2; d += handle / 3 * 2) {
			cairo_move_to(cr, noteRight - handle + d, noteBottom - handle);
			cairo_line_to(cr, noteRight - handle, noteBottom - handle + d);
		}
		cairo_stroke(cr);
		cairo_restore(cr);
	}

	cairo_restore(cr);
}

void DrawDemoIcon(cairo_t* cr, int size)
{
	BeginGrid(cr, size);
	double outline = OutlineWidth(size);
	bool small = size <= 16;
	cairo_set_line_width(cr, outline);

	// The note behind, on whole pixels, its handle in the bottom right corner.
	double noteLeft = PixelCentre(12.5, size);
	double noteTop = PixelCentre(2.5, size);
	double noteRight = PixelCentre(29.5, size);
	double noteBottom = PixelCentre(21.5, size);
	WithShadow(cr, size, 1.5,
		[&](double d) { cairo_rectangle(cr, noteLeft + d, noteTop + d, noteRight - noteLeft, noteBottom - noteTop); });
	SetColor(cr, 255, 236, 128);
	cairo_fill_preserve(cr);
	SetColor(cr, 110, 90, 20);
	cairo_stroke(cr);
	if (!small)
		WriteLines(cr, size, outline, 20, 6.5, 27, 24);
	double handle = small ? 6 : 5;
	cairo_rectangle(cr, PixelEdge(noteRight - handle, size), PixelEdge(noteBottom - handle, size), handle, handle);
	SetColor(cr, 60, 50, 0);
	cairo_fill(cr);

	// The clock in front, its hands at ten past ten.
	Point centre = {small ? 11.0 : 11.5, small ? 19.0 : 19.5};
	double faceRadius = small ? 9.0 : 9.5;
	WithShadow(cr, size, 1.5, [&](double d) { cairo_arc(cr, centre.x + d, centre.y + d, faceRadius, 0, 2 * M_PI); });
	SetColor(cr, 255, 255, 250);
	cairo_fill_preserve(cr);
	SetColor(cr, 40, 40, 48);
	if (small) {
		cairo_set_line_width(cr, outline);
		cairo_stroke(cr);
		HandsAtThree(cr, centre, outline, 6, 5);
		cairo_restore(cr);
		return;
	}
	cairo_set_line_width(cr, std::max(outline, 1.5));
	cairo_stroke(cr);
	HandsAtTenPastTen(cr, centre, faceRadius, std::max(outline, 1.5));

	cairo_restore(cr);
}
