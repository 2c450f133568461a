/*
 * Keeps a view's drawing state and turns drawing calls into cairo operations. State setters only
 * store values for later calls, while the view colour and view bitmap also invalidate the view,
 * since _DrawBackground paints them. A shape call checks its arguments, opens a DrawContext, lets
 * ApplySource choose operator and colour, adds ApplyLine for strokes, then builds a path and fills
 * or strokes it. DrawContext borrows the context of a running update or gets one from
 * ViewAccess::CreateContext. Rects include their last pixel row and column, so fills add 1 to
 * width and height, while strokes run through pixel centres or edges as StrokeOffset decides.
 */
#include <View.h>

#include <Bitmap.h>
#include <Font.h>
#include <Window.h>

#include "interface/CairoImage.h"
#include "interface/FontPrivate.h"
#include "interface/ViewPrivate.h"
#include "interface/WindowData.h"
#include "interface/WindowPrivate.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// The drawing state of a view and the calls that draw with it.

using BPrivate::DrawingState;
using BPrivate::ViewState;

namespace {

const rgb_color kDefaultHighColor = {0, 0, 0, 255};
const rgb_color kDefaultLowColor = {255, 255, 255, 255};
// The largest sweep in degrees that ArcPath accepts, one full turn in either direction.
constexpr float kArcSegments = 360.0f;

// Compares the bytes, so a caller's own pattern with the same contents as B_SOLID_HIGH also takes
// the plain-colour path in ApplySource.
bool SamePattern(const pattern& a, const pattern& b)
{
	return memcmp(a.data, b.data, sizeof(a.data)) == 0;
}

// Without useAlpha the colour is opaque whatever its alpha byte holds.
void SetColor(cairo_t* cr, rgb_color color, bool useAlpha)
{
	cairo_set_source_rgba(
		cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0, useAlpha ? color.alpha / 255.0 : 1.0);
}

// A view's picture shows its own pixels where the backing image has the
// API's; on a high-density screen it is smoothed instead of drawn in blocks.
cairo_filter_t PictureFilter(cairo_t* cr)
{
	double x, y;
	cairo_surface_get_device_scale(cairo_get_target(cr), &x, &y);
	return x == 1 && y == 1 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR;
}

// The context a drawing call draws with: the one of the update in progress
// when the view is being drawn, else one of its own that marks what it
// touched for the screen.
class DrawContext {
public:
	// Leaves the context NULL if the view has no window or CreateContext gives none, so callers
	// test the object before they draw.
	DrawContext(const BView* view) : fContext(NULL), fOwn(false)
	{
		BWindow* window = view->Window();
		if (window == NULL)
			return;
		cairo_t* drawing = BPrivate::WindowAccess::Data(window)->Backing().DrawingContext(view);
		if (drawing != NULL) {
			fContext = drawing;
			// The update's context is shared between calls. This save and the restore in the
			// destructor keep one call's operator, source, clip and line settings from reaching
			// the next.
			cairo_save(fContext);
			return;
		}
		fContext = BPrivate::ViewAccess::CreateContext(const_cast<BView*>(view));
		fOwn = fContext != NULL;
	}
	~DrawContext()
	{
		// A context of its own is destroyed; a borrowed one belongs to the update and is only put
		// back as it was.
		if (fOwn)
			cairo_destroy(fContext);
		else if (fContext != NULL)
			cairo_restore(fContext);
	}
	cairo_t* operator*() const { return fContext; }
	explicit operator bool() const { return fContext != NULL; }

private:
	cairo_t* fContext;
	bool fOwn;
};

} // namespace

namespace BPrivate {

// Copies *be_plain_font, so that pointer must be set before the first state is constructed,
// including the ones PushState makes.
DrawingState::DrawingState()
	: highColor(kDefaultHighColor),
	  lowColor(kDefaultLowColor),
	  drawingMode(B_OP_COPY),
	  penSize(1.0f),
	  penLocation(0, 0),
	  lineCap(B_BUTT_CAP),
	  lineJoin(B_MITER_JOIN),
	  miterLimit(B_DEFAULT_MITER_LIMIT),
	  font(*be_plain_font)
{}

} // namespace BPrivate

void BView::_DrawBackground(cairo_t* cr, BRect updateRect)
{
	cairo_save(cr);
	// BRect(0, 0, 9, 9) has a Width() of 9 but covers ten pixels, hence the + 1 here and in the
	// other filled rects.
	cairo_rectangle(cr, updateRect.left, updateRect.top, updateRect.Width() + 1, updateRect.Height() + 1);
	cairo_clip(cr);
	// With B_TRANSPARENT_COLOR the pixels already there stay and show through.
	if (fViewColor != B_TRANSPARENT_COLOR) {
		SetColor(cr, fViewColor, false);
		cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
		cairo_paint(cr);
	}
	cairo_surface_t* bitmap = static_cast<cairo_surface_t*>(fViewBitmap);
	if (bitmap != NULL) {
		cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
		BRect source = fViewBitmapSource;
		BRect target = fViewBitmapDestination;
		// Scales by pixel counts: a source from 0 to 9 and a target from 0 to 19 give 20 / 10 = 2.
		// The lower bound of 1 keeps an empty source, whose width is -1, from causing a division
		// by zero.
		double scaleX = (target.Width() + 1) / std::max(1.0f, source.Width() + 1);
		double scaleY = (target.Height() + 1) / std::max(1.0f, source.Height() + 1);
		cairo_translate(cr, target.left, target.top);
		cairo_scale(cr, scaleX, scaleY);
		cairo_set_source_surface(cr, bitmap, -source.left, -source.top);
		// cairo_get_source only lends the pattern, so it is changed in place and not destroyed
		// here.
		cairo_pattern_t* pattern = cairo_get_source(cr);
		cairo_pattern_set_filter(pattern, PictureFilter(cr));
		if ((fViewBitmapOptions & B_TILE_BITMAP) != 0) {
			// The repeat covers the whole update clip, not just the destination rect, and the unit
			// repeated is the entire bitmap.
			cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
			cairo_paint(cr);
		} else {
			cairo_rectangle(cr, source.left, source.top, source.Width() + 1, source.Height() + 1);
			cairo_fill(cr);
		}
	}
	cairo_restore(cr);
}

void BView::SetViewColor(rgb_color color)
{
	// Setting the same colour again causes no redraw.
	if (fViewColor == color)
		return;
	fViewColor = color;
	Invalidate();
}

void BView::SetViewColor(uint8 r, uint8 g, uint8 b, uint8 a)
{
	SetViewColor(make_color(r, g, b, a));
}

void BView::SetHighColor(rgb_color color)
{
	fState->highColor = color;
}

void BView::SetHighColor(uint8 r, uint8 g, uint8 b, uint8 a)
{
	SetHighColor(make_color(r, g, b, a));
}

rgb_color BView::HighColor() const
{
	return fState->highColor;
}

void BView::SetLowColor(rgb_color color)
{
	fState->lowColor = color;
}

void BView::SetLowColor(uint8 r, uint8 g, uint8 b, uint8 a)
{
	SetLowColor(make_color(r, g, b, a));
}

rgb_color BView::LowColor() const
{
	return fState->lowColor;
}

void BView::SetDrawingMode(drawing_mode mode)
{
	fState->drawingMode = mode;
}

drawing_mode BView::DrawingMode() const
{
	return fState->drawingMode;
}

void BView::SetPenSize(float size)
{
	// Negative, infinite and NaN sizes leave the old size in place. Zero is stored and PenSize()
	// reports it, but ApplyLine draws it one pixel wide.
	if (std::isfinite(size) && size >= 0)
		fState->penSize = size;
}

float BView::PenSize() const
{
	return fState->penSize;
}

void BView::SetLineMode(cap_mode lineCap, join_mode lineJoin, float miterLimit)
{
	fState->lineCap = lineCap;
	fState->lineJoin = lineJoin;
	fState->miterLimit = miterLimit;
}

join_mode BView::LineJoinMode() const
{
	return fState->lineJoin;
}

cap_mode BView::LineCapMode() const
{
	return fState->lineCap;
}

void BView::MovePenTo(BPoint point)
{
	fState->penLocation = point;
}

void BView::MovePenTo(float x, float y)
{
	MovePenTo(BPoint(x, y));
}

void BView::MovePenBy(float x, float y)
{
	fState->penLocation += BPoint(x, y);
}

BPoint BView::PenLocation() const
{
	return fState->penLocation;
}

void BView::PushState()
{
	ViewState* saved = new ViewState;
	// The cast limits the copy to the DrawingState part; the rest of the saved record keeps what
	// its constructor gave it. PopState casts the same way and deletes the record.
	static_cast<DrawingState&>(*saved) = *fState;
	fData->stateStack.push_back(saved);
}

void BView::PopState()
{
	// A PopState without a matching PushState changes nothing.
	if (fData->stateStack.empty())
		return;
	// Only the drawing state comes back; the view's links stay.
	ViewState* saved = fData->stateStack.back();
	fData->stateStack.pop_back();
	static_cast<DrawingState&>(*fState) = *saved;
	delete saved;
}

void BView::SetFont(const BFont* font, uint32 mask)
{
	if (font == NULL)
		return;
	// Only a full mask copies the font whole. Otherwise the family with its style and the size are
	// taken one by one, so B_FONT_SIZE alone keeps the current family.
	if ((mask & B_FONT_ALL) == B_FONT_ALL) {
		fState->font = *font;
		return;
	}
	if ((mask & B_FONT_FAMILY_AND_STYLE) != 0) {
		font_family family;
		font_style style;
		font->GetFamilyAndStyle(&family, &style);
		fState->font.SetFamilyAndStyle(family, style);
	}
	if ((mask & B_FONT_SIZE) != 0)
		fState->font.SetSize(font->Size());
}

void BView::GetFont(BFont* font) const
{
	if (font != NULL)
		*font = fState->font;
}

void BView::SetFontSize(float size)
{
	// Unlike the pen size, zero is refused here as well, and the old size stays.
	if (std::isfinite(size) && size > 0)
		fState->font.SetSize(size);
}

void BView::GetFontHeight(font_height* height) const
{
	if (height != NULL)
		fState->font.GetHeight(height);
}

float BView::StringWidth(const char* string) const
{
	return string != NULL ? fState->font.StringWidth(string) : 0;
}

float BView::StringWidth(const char* string, int32 length) const
{
	return string != NULL ? fState->font.StringWidth(string, length) : 0;
}

// Drawing.

namespace {

// Sets the source for a pattern in the view's drawing mode. B_OP_OVER leaves
// the low colour of a pattern out; B_OP_ALPHA uses the colours' alpha.
void ApplySource(cairo_t* cr, const ViewState* state, const pattern& p)
{
	drawing_mode mode = state->drawingMode;
	bool useAlpha = mode == B_OP_ALPHA;
	switch (mode) {
		case B_OP_INVERT:
			// The difference from white is the inverse: a channel of 200 becomes 255 - 200 = 55,
			// and drawing the same shape again brings 200 back. The pattern and both colours play
			// no part.
			cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
			cairo_set_source_rgb(cr, 1, 1, 1);
			return;
		case B_OP_ERASE:
			cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
			// Erasing paints the low colour over the whole shape, whatever the pattern.
			SetColor(cr, state->lowColor, false);
			return;
		case B_OP_ADD:
			cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
			break;
		case B_OP_MIN:
			cairo_set_operator(cr, CAIRO_OPERATOR_DARKEN);
			break;
		case B_OP_MAX:
			cairo_set_operator(cr, CAIRO_OPERATOR_LIGHTEN);
			break;
		default:
			// An opaque source drawn with OVER replaces the pixels, which is why B_OP_COPY can
			// share this operator with B_OP_ALPHA; they differ in the alpha of the source.
			cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
			break;
	}
	if (SamePattern(p, B_SOLID_HIGH)) {
		SetColor(cr, state->highColor, useAlpha);
		// Replaces the source just set with a half-transparent one, so the result is the average:
		// a high channel of 0 over 200 gives 100.
		if (mode == B_OP_BLEND)
			cairo_set_source_rgba(
				cr, state->highColor.red / 255.0, state->highColor.green / 255.0, state->highColor.blue / 255.0, 0.5);
		return;
	}
	if (SamePattern(p, B_SOLID_LOW)) {
		SetColor(cr, state->lowColor, useAlpha);
		return;
	}
	// Any other pattern becomes an 8 by 8 tile with one pixel for each pattern bit.
	cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
	// Cairo requires a flush before its pixels are written directly and cairo_surface_mark_dirty
	// afterwards, or it may work from stale contents.
	cairo_surface_flush(tile);
	uint8* data = cairo_image_surface_get_data(tile);
	int stride = cairo_image_surface_get_stride(tile);
	auto pixel = [useAlpha](rgb_color c, bool transparent) -> uint32 {
		if (transparent)
			return 0;
		// ARGB32 stores colours multiplied by their alpha: red 200 at alpha 128 is stored as 200 *
		// 128 / 255 = 100. Unscaled values would come out too bright.
		uint32 a = useAlpha ? c.alpha : 255;
		return (a << 24) | ((c.red * a / 255) << 16) | ((c.green * a / 255) << 8) | (c.blue * a / 255);
	};
	for (int y = 0; y < 8; y++) {
		// The stride counts bytes, so the row is found on the byte pointer before the cast to
		// 32-bit pixels.
		uint32* row = reinterpret_cast<uint32*>(data + y * stride);
		for (int x = 0; x < 8; x++) {
			// The highest bit is the leftmost pixel: a row byte of 0xF0 gives four high pixels,
			// then four low ones.
			bool high = (p.data[y] & (0x80 >> x)) != 0;
			row[x] = high ? pixel(state->highColor, false) : pixel(state->lowColor, mode == B_OP_OVER);
		}
	}
	cairo_surface_mark_dirty(tile);
	cairo_pattern_t* source = cairo_pattern_create_for_surface(tile);
	cairo_pattern_set_extend(source, CAIRO_EXTEND_REPEAT);
	cairo_pattern_set_filter(source, CAIRO_FILTER_NEAREST);
	// Patterns line up with the window's pixels, not the view's.
	cairo_matrix_t matrix;
	cairo_get_matrix(cr, &matrix);
	// A pattern matrix maps drawing coordinates to tile coordinates. With the view's origin at
	// (20, 30), its point (0, 0) reads the tile at (20, 30), which repeats to (4, 6), so adjacent
	// views continue one another's pattern.
	cairo_pattern_set_matrix(source, &matrix);
	cairo_set_source(cr, source);
	// The context holds a reference to the pattern and the pattern one to the tile, so both local
	// references can go.
	cairo_pattern_destroy(source);
	cairo_surface_destroy(tile);
}

void ApplyLine(cairo_t* cr, const ViewState* state)
{
	// Pens thinner than a pixel are drawn one pixel wide.
	cairo_set_line_width(cr, std::max(state->penSize, 1.0f));
	switch (state->lineJoin) {
		case B_ROUND_JOIN:
			cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
			break;
		case B_BEVEL_JOIN:
			cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
			break;
		default:
			cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
			break;
	}
	cairo_set_miter_limit(cr, state->miterLimit);
	// A line covers its end pixels: a butt end is drawn square, as the
	// pixel centres are the line's ends.
	cairo_set_line_cap(cr, state->lineCap == B_ROUND_CAP ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_SQUARE);
}

// Pixel centres for strokes of odd width, pixel edges for even ones.
float StrokeOffset(const ViewState* state)
{
	// A pen of 1 at y = 3 is centred on 3.5 and fills the row from 3 to 4; without the half pixel
	// it would smear across two rows. A pen of 2 centred on 3 covers 2 to 4 exactly.
	int width = int(std::max(1.0f, roundf(state->penSize)));
	return width % 2 == 1 ? 0.5f : 0.0f;
}

} // namespace

void BView::StrokeLine(BPoint toPoint, pattern p)
{
	StrokeLine(fState->penLocation, toPoint, p);
}

void BView::StrokeLine(BPoint start, BPoint end, pattern p)
{
	// The pen moves even if nothing can be drawn, so a chain of StrokeLine(toPoint) calls stays
	// connected. start is a copy and keeps its value when it came from the pen location.
	fState->penLocation = end;
	DrawContext cr(this);
	if (!cr)
		return;
	float offset = StrokeOffset(fState);
	ApplySource(*cr, fState, p);
	ApplyLine(*cr, fState);
	// With a pen of 1, a line from x = 0 to x = 4 runs from 0.5 to 4.5, and the square caps extend
	// it to 0 and 5, five full pixels.
	cairo_move_to(*cr, start.x + offset, start.y + offset);
	cairo_line_to(*cr, end.x + offset, end.y + offset);
	if (start == end)
		cairo_close_path(*cr);
	cairo_stroke(*cr);
}

void BView::BeginLineArray(int32 count)
{
	fData->lineArray.clear();
	fData->lineColors.clear();
	// The count is only a hint for reserving memory: one out of this range is ignored, and AddLine
	// may go beyond it.
	if (count > 0 && count < 65536) {
		fData->lineArray.reserve(count);
		fData->lineColors.reserve(count);
	}
}

void BView::AddLine(BPoint start, BPoint end, rgb_color color)
{
	// The two arrays run in parallel: entry i of lineColors belongs to entry i of lineArray, so
	// they must grow and be cleared together.
	fData->lineArray.emplace_back(start, end);
	fData->lineColors.push_back(color);
}

void BView::EndLineArray()
{
	// StrokeLine reads its colour from the state, so each line's colour is put there in turn and
	// the caller's high colour is restored at the end. The pen location stays at the end of the
	// last line.
	rgb_color saved = fState->highColor;
	for (size_t i = 0; i < fData->lineArray.size(); i++) {
		fState->highColor = fData->lineColors[i];
		StrokeLine(fData->lineArray[i].first, fData->lineArray[i].second);
	}
	fState->highColor = saved;
	fData->lineArray.clear();
	fData->lineColors.clear();
}

void BView::StrokeRect(BRect rect, pattern p)
{
	if (!rect.IsValid())
		return;
	DrawContext cr(this);
	if (!cr)
		return;
	ApplySource(*cr, fState, p);
	float pen = std::max(1.0f, roundf(fState->penSize));
	if (pen <= 1.0f) {
		// Four single-pixel edges, so a rect one pixel wide is still filled.
		cairo_rectangle(*cr, rect.left, rect.top, rect.Width() + 1, 1);
		cairo_rectangle(*cr, rect.left, rect.bottom, rect.Width() + 1, 1);
		cairo_rectangle(*cr, rect.left, rect.top, 1, rect.Height() + 1);
		cairo_rectangle(*cr, rect.right, rect.top, 1, rect.Height() + 1);
		// All four edges go into one fill, so a corner pixel shared by two of them is painted
		// once. Separate fills would invert it twice in B_OP_INVERT.
		cairo_fill(*cr);
		return;
	}
	ApplyLine(*cr, fState);
	// Overrides the state's join so that the corners of a rect stay square.
	cairo_set_line_join(*cr, CAIRO_LINE_JOIN_MITER);
	float offset = StrokeOffset(fState);
	// The width has no + 1 because the path joins the first and last pixels' centres. A pen of 3
	// on 10 to 20 runs from 10.5 to 20.5 and covers 9 to 22.
	cairo_rectangle(*cr, rect.left + offset, rect.top + offset, rect.Width(), rect.Height());
	cairo_stroke(*cr);
}

void BView::FillRect(BRect rect, pattern p)
{
	if (!rect.IsValid())
		return;
	DrawContext cr(this);
	if (!cr)
		return;
	ApplySource(*cr, fState, p);
	// A rect whose corners are the same point still fills one pixel.
	cairo_rectangle(*cr, rect.left, rect.top, rect.Width() + 1, rect.Height() + 1);
	cairo_fill(*cr);
}

namespace {

// Draws the corners as unit circles in a space scaled by the radii, so w and h are measured in
// radii. A 40 by 20 rect with radii 30 and 5 is capped to 20 and 5, giving w = 2 and h = 4.
void RoundRectPath(cairo_t* cr, double x, double y, double width, double height, double rx, double ry)
{
	rx = std::min(rx, width / 2);
	ry = std::min(ry, height / 2);
	// Also keeps a zero radius away from cairo_scale, which would put the context into an error
	// state, and from the divisions below.
	if (rx <= 0 || ry <= 0) {
		cairo_rectangle(cr, x, y, width, height);
		return;
	}
	// Prevents a line from an earlier current point to the first arc.
	cairo_new_sub_path(cr);
	cairo_save(cr);
	cairo_translate(cr, x, y);
	cairo_scale(cr, rx, ry);
	double w = width / rx;
	double h = height / ry;
	// Clockwise from the top right corner; cairo adds the straight edges between the arcs itself.
	cairo_arc(cr, w - 1, 1, 1, -M_PI / 2, 0);
	cairo_arc(cr, w - 1, h - 1, 1, 0, M_PI / 2);
	cairo_arc(cr, 1, h - 1, 1, M_PI / 2, M_PI);
	cairo_arc(cr, 1, 1, 1, M_PI, 3 * M_PI / 2);
	cairo_close_path(cr);
	// The path survives the restore, but the scale does not, so the caller's pen keeps an even
	// width instead of being stretched with the radii.
	cairo_restore(cr);
}

void EllipsePath(cairo_t* cr, double cx, double cy, double rx, double ry)
{
	// A flat ellipse adds nothing to the path, so the caller's fill or stroke draws nothing.
	if (rx <= 0 || ry <= 0)
		return;
	cairo_new_sub_path(cr);
	cairo_save(cr);
	cairo_translate(cr, cx, cy);
	cairo_scale(cr, rx, ry);
	cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
	cairo_close_path(cr);
	cairo_restore(cr);
}

// Angles in degrees, counter-clockwise on the screen, so negative in
// cairo's y-down space.
void ArcPath(cairo_t* cr, double cx, double cy, double rx, double ry, float start, float arc, bool pie)
{
	if (rx <= 0 || ry <= 0 || !std::isfinite(start) || !std::isfinite(arc))
		return;
	// A sweep of 400 degrees is drawn as one full turn.
	arc = std::clamp(arc, -kArcSegments, kArcSegments);
	cairo_save(cr);
	cairo_translate(cr, cx, cy);
	cairo_scale(cr, rx, ry);
	// Start 0 with arc 90 goes from 0 to -90 degrees in cairo's terms, from the right-hand side up
	// to the top.
	double from = -start * M_PI / 180;
	double to = -(start + arc) * M_PI / 180;
	// Starting at the centre makes cairo join it to the arc's start, and closing the path adds the
	// other side of the slice.
	if (pie)
		cairo_move_to(cr, 0, 0);
	// The direction must follow the sign of the sweep. For 0 to -90 degrees cairo_arc would raise
	// the end angle to 270 and draw the other three quarters.
	if (arc >= 0)
		cairo_arc_negative(cr, 0, 0, 1, from, to);
	else
		cairo_arc(cr, 0, 0, 1, from, to);
	if (pie)
		cairo_close_path(cr);
	cairo_restore(cr);
}

} // namespace

void BView::StrokeRoundRect(BRect rect, float xRadius, float yRadius, pattern p)
{
	if (!rect.IsValid())
		return;
	DrawContext cr(this);
	if (!cr)
		return;
	ApplySource(*cr, fState, p);
	ApplyLine(*cr, fState);
	float offset = StrokeOffset(fState);
	RoundRectPath(*cr, rect.left + offset, rect.top + offset, rect.Width(), rect.Height(), xRadius, yRadius);
	cairo_stroke(*cr);
}

void BView::FillRoundRect(BRect rect, float xRadius, float yRadius, pattern p)
{
	if (!rect.IsValid())
		return;
	DrawContext cr(this);
	if (!cr)
		return;
	ApplySource(*cr, fState, p);
	RoundRectPath(*cr, rect.left, rect.top, rect.Width() + 1, rect.Height() + 1, xRadius, yRadius);
	cairo_fill(*cr);
}

void BView::StrokeEllipse(BPoint center, float xRadius, float yRadius, pattern p)
{
	// Centre 10 and radius 5 give a rect from 5 to 15. A negative radius puts right before left,
	// which the rect version rejects as invalid.
	StrokeEllipse(BRect(center.x - xRadius, center.y - yRadius, center.x + xRadius, center.y + yRadius), p);
}

void BView::StrokeEllipse(BRect rect, pattern p)
{
	if (!rect.IsValid())
		return;
	DrawContext cr(this);
	if (!cr)
		return;
	ApplySource(*cr, fState, p);
	ApplyLine(*cr, fState);
	float offset = StrokeOffset(fState);
	// For a rect from 5 to 15 with a pen of 1, the centre is 10.5 and the radius 5, so the outline
	// runs through the pixel centres 5.5 and 15.5.
	EllipsePath(*cr, (rect.left + rect.right) / 2 + offset, (rect.top + rect.bottom) / 2 + offset, rect.Width() / 2,
		rect.Height() / 2);
	cairo_stroke(*cr);
}

void BView::FillEllipse(BPoint center, float xRadius, float yRadius, pattern p)
{
	FillEllipse(BRect(center.x - xRadius, center.y - yRadius, center.x + xRadius, center.y + yRadius), p);
}

void BView::FillEllipse(BRect rect, pattern p)
{
	if (!rect.IsValid())
		return;
	DrawContext cr(this);
	if (!cr)
		return;
	ApplySource(*cr, fState, p);
	// Reaches the outer pixel edges instead of the centres: 5 to 15 gives centre 10.5 and radius
	// 5.5, which covers 5 to 16.
	EllipsePath(*cr, (rect.left + rect.right + 1) / 2, (rect.top + rect.bottom + 1) / 2, (rect.Width() + 1) / 2,
		(rect.Height() + 1) / 2);
	cairo_fill(*cr);
}

void BView::StrokeArc(BRect rect, float startAngle, float arcAngle, pattern p)
{
	if (!rect.IsValid())
		return;
	DrawContext cr(this);
	if (!cr)
		return;
	ApplySource(*cr, fState, p);
	ApplyLine(*cr, fState);
	float offset = StrokeOffset(fState);
	ArcPath(*cr, (rect.left + rect.right) / 2 + offset, (rect.top + rect.bottom) / 2 + offset, rect.Width() / 2,
		rect.Height() / 2, startAngle, arcAngle, false);
	cairo_stroke(*cr);
}

void BView::FillArc(BRect rect, float startAngle, float arcAngle, pattern p)
{
	if (!rect.IsValid())
		return;
	DrawContext cr(this);
	if (!cr)
		return;
	ApplySource(*cr, fState, p);
	// Uses the same pixel-edge geometry as FillEllipse, with the arc closed through the centre as
	// a slice.
	ArcPath(*cr, (rect.left + rect.right + 1) / 2, (rect.top + rect.bottom + 1) / 2, (rect.Width() + 1) / 2,
		(rect.Height() + 1) / 2, startAngle, arcAngle, true);
	cairo_fill(*cr);
}

void BView::StrokeTriangle(BPoint p1, BPoint p2, BPoint p3, pattern p)
{
	BPoint points[3] = {p1, p2, p3};
	StrokePolygon(points, 3, true, p);
}

void BView::FillTriangle(BPoint p1, BPoint p2, BPoint p3, pattern p)
{
	BPoint points[3] = {p1, p2, p3};
	FillPolygon(points, 3, p);
}

void BView::StrokePolygon(const BPoint* points, int32 count, bool closed, pattern p)
{
	if (points == NULL || count < 2)
		return;
	DrawContext cr(this);
	if (!cr)
		return;
	ApplySource(*cr, fState, p);
	ApplyLine(*cr, fState);
	float offset = StrokeOffset(fState);
	cairo_move_to(*cr, points[0].x + offset, points[0].y + offset);
	for (int32 i = 1; i < count; i++)
		cairo_line_to(*cr, points[i].x + offset, points[i].y + offset);
	if (closed)
		cairo_close_path(*cr);
	cairo_stroke(*cr);
}

void BView::FillPolygon(const BPoint* points, int32 count, pattern p)
{
	// Fewer than three points enclose no area.
	if (points == NULL || count < 3)
		return;
	DrawContext cr(this);
	if (!cr)
		return;
	ApplySource(*cr, fState, p);
	// Through the pixel centres, widened by half a pixel, so the corner
	// pixels are covered as a stroke would cover them.
	cairo_move_to(*cr, points[0].x + 0.5, points[0].y + 0.5);
	for (int32 i = 1; i < count; i++)
		cairo_line_to(*cr, points[i].x + 0.5, points[i].y + 0.5);
	cairo_close_path(*cr);
	// cairo_fill would clear the path, which the stroke below still needs.
	cairo_fill_preserve(*cr);
	cairo_set_line_width(*cr, 1.0);
	cairo_stroke(*cr);
}

void BView::DrawString(const char* string, BPoint location)
{
	if (string != NULL)
		DrawString(string, int32(strlen(string)), location);
}

void BView::DrawString(const char* string, int32 length, BPoint location)
{
	if (string == NULL || length <= 0)
		return;
	// Collects the text even if nothing can be drawn. Strings on one baseline are joined by a
	// space and a new baseline starts a new line: "OK" and "Cancel" at y = 10, then "Help" at y =
	// 30, give "OK Cancel" with "Help" below it.
	if (fState->collectingText) {
		std::string& text = fState->drawingText;
		if (!text.empty())
			text += location.y != fState->lastTextBaseline ? '\n' : ' ';
		text.append(string, size_t(length));
		fState->lastTextBaseline = location.y;
	}
	// Moves the pen to the end of the text on the same baseline, so the versions without a
	// location continue where the last string ended.
	fState->penLocation = location + BPoint(StringWidth(string, length), 0);
	DrawContext cr(this);
	if (!cr)
		return;
	ApplySource(*cr, fState, B_SOLID_HIGH);
	cairo_move_to(*cr, location.x, location.y);
	BPrivate::show_string(*cr, fState->font, string, length);
}

void BView::DrawString(const char* string)
{
	DrawString(string, fState->penLocation);
}

void BView::DrawString(const char* string, int32 length)
{
	DrawString(string, length, fState->penLocation);
}

void BView::DrawChar(char c)
{
	// c has no terminating zero behind it, so the length of 1 has to be passed along.
	DrawString(&c, 1, fState->penLocation);
}

void BView::DrawChar(char c, BPoint location)
{
	DrawString(&c, 1, location);
}

void BView::DrawBitmap(const BBitmap* bitmap)
{
	DrawBitmap(bitmap, fState->penLocation);
}

void BView::DrawBitmap(const BBitmap* bitmap, BPoint where)
{
	if (bitmap == NULL)
		return;
	BRect bounds = bitmap->Bounds();
	// Source and destination have the same size, so the bitmap is drawn unscaled.
	DrawBitmap(bitmap, bounds.OffsetToCopy(0, 0), bounds.OffsetToCopy(where));
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect destination)
{
	if (bitmap == NULL)
		return;
	DrawBitmap(bitmap, bitmap->Bounds().OffsetToCopy(0, 0), destination);
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination)
{
	if (bitmap == NULL || !source.IsValid() || !destination.IsValid())
		return;
	DrawContext cr(this);
	if (!cr)
		return;
	cairo_surface_t* surface = BPrivate::create_cairo_image(bitmap);
	if (surface == NULL)
		return;
	cairo_save(*cr);
	// cairo_paint fills everything inside the clip, so the clip is what limits the bitmap to the
	// destination.
	cairo_rectangle(*cr, destination.left, destination.top, destination.Width() + 1, destination.Height() + 1);
	cairo_clip(*cr);
	cairo_translate(*cr, destination.left, destination.top);
	cairo_scale(
		*cr, (destination.Width() + 1) / (source.Width() + 1), (destination.Height() + 1) / (source.Height() + 1));
	// Units are source pixels after the scale. With a source from 4 to 7 and a destination eight
	// pixels wide, the scale is 8 / 4 = 2 and bitmap column 4 lands on the destination's left
	// edge.
	cairo_set_source_surface(*cr, surface, -source.left, -source.top);
	cairo_pattern_set_filter(cairo_get_source(*cr), CAIRO_FILTER_BILINEAR);
	cairo_set_operator(*cr, CAIRO_OPERATOR_OVER);
	cairo_paint(*cr);
	cairo_restore(*cr);
	cairo_surface_destroy(surface);
}

void BView::SetViewBitmap(const BBitmap* bitmap, BRect source, BRect destination, uint32, uint32 options)
{
	// The old bitmap goes first, so if no image can be made from the new one the view is left
	// without any.
	ClearViewBitmap();
	cairo_surface_t* surface = BPrivate::create_cairo_image(bitmap);
	if (surface == NULL)
		return;
	// The view owns this surface until ClearViewBitmap destroys it.
	fViewBitmap = surface;
	fViewBitmapSource = source;
	fViewBitmapDestination = destination;
	fViewBitmapOptions = options;
	Invalidate();
}

void BView::SetViewBitmap(const BBitmap* bitmap, uint32 followFlags, uint32 options)
{
	// Must come before the call to Bounds(), which needs a bitmap.
	if (bitmap == NULL) {
		ClearViewBitmap();
		return;
	}
	BRect bounds = bitmap->Bounds().OffsetToCopy(0, 0);
	SetViewBitmap(bitmap, bounds, bounds, followFlags, options);
}

void BView::ClearViewBitmap()
{
	if (fViewBitmap == NULL)
		return;
	cairo_surface_destroy(static_cast<cairo_surface_t*>(fViewBitmap));
	// Tells _DrawBackground that there is no bitmap, and keeps a second call from destroying the
	// surface again.
	fViewBitmap = NULL;
	Invalidate();
}

namespace BPrivate {

// Returns a context on the window's backing image, clipped to the view's visible part and with the
// view's origin at (0, 0). It returns NULL if the view is hidden, has no window or image, or no
// part of it is visible. The caller must destroy the context.
cairo_t* ViewAccess::CreateContext(BView* view)
{
	if (view == NULL || view->fWindow == NULL || view->IsHidden(NULL))
		return NULL;
	BackingStore& store = WindowAccess::Data(view->fWindow)->Backing();
	cairo_surface_t* image = store.Image();
	if (image == NULL)
		return NULL;
	BRect visible = view->_VisibleInWindow();
	if (!visible.IsValid())
		return NULL;
	BPoint origin = view->_OriginInWindow();
	cairo_t* cr = cairo_create(image);
	// Widens the clip to whole pixels for sharp edges: 2.3 to 9.7 becomes 2 to 10, eight pixels.
	cairo_rectangle(cr, floorf(visible.left), floorf(visible.top), floorf(visible.right) - floorf(visible.left) + 1,
		floorf(visible.bottom) - floorf(visible.top) + 1);
	cairo_clip(cr);
	// Must follow the clip, whose rect is in window coordinates; from here on, coordinates are the
	// view's own.
	cairo_translate(cr, origin.x, origin.y);
	// Reports the whole visible part as changed, however little the caller then draws.
	store.Touched(visible);
	return cr;
}

} // namespace BPrivate
