#pragma once

#include <GraphicsDefs.h>
#include <Handler.h>
#include <InterfaceDefs.h>
#include <Rect.h>

#include <utility>
#include <vector>

class BBitmap;
class BFont;
class BMessage;
class BScrollBar;
class BScrollView;
class BWindow;
struct font_height;
typedef struct _cairo cairo_t;
typedef struct _cairo_region cairo_region_t;

namespace BPrivate {
struct ViewAccess;
struct ViewData;
struct ViewState;
class WindowData;
struct WindowAccess;
} // namespace BPrivate

// View flags.
enum {
	B_FULL_UPDATE_ON_RESIZE = 0x80000000UL,
	_B_RESERVED1_ = 0x40000000UL,
	B_WILL_DRAW = 0x20000000UL,
	B_PULSE_NEEDED = 0x10000000UL,
	B_NAVIGABLE_JUMP = 0x08000000UL,
	B_FRAME_EVENTS = 0x04000000UL,
	B_NAVIGABLE = 0x02000000UL,
	B_SUBPIXEL_PRECISE = 0x01000000UL,
	B_DRAW_ON_CHILDREN = 0x00800000UL,
	B_INPUT_METHOD_AWARE = 0x00400000UL
};

// Resizing modes: one nibble per side says which side of the parent that
// side of the view keeps its distance to. A zero nibble acts as top (for
// top and bottom) or left (for left and right).
#define _rule_(top, left, bottom, right) (((top) << 12) | ((left) << 8) | ((bottom) << 4) | (right))

enum { _VIEW_TOP_ = 1, _VIEW_LEFT_ = 2, _VIEW_BOTTOM_ = 3, _VIEW_RIGHT_ = 4, _VIEW_CENTER_ = 5 };

#define B_FOLLOW_NONE 0
#define B_FOLLOW_ALL_SIDES _rule_(_VIEW_TOP_, _VIEW_LEFT_, _VIEW_BOTTOM_, _VIEW_RIGHT_)
#define B_FOLLOW_ALL B_FOLLOW_ALL_SIDES
#define B_FOLLOW_LEFT _rule_(0, _VIEW_LEFT_, 0, _VIEW_LEFT_)
#define B_FOLLOW_RIGHT _rule_(0, _VIEW_RIGHT_, 0, _VIEW_RIGHT_)
#define B_FOLLOW_LEFT_RIGHT _rule_(0, _VIEW_LEFT_, 0, _VIEW_RIGHT_)
#define B_FOLLOW_H_CENTER _rule_(0, _VIEW_CENTER_, 0, _VIEW_CENTER_)
#define B_FOLLOW_TOP _rule_(_VIEW_TOP_, 0, _VIEW_TOP_, 0)
#define B_FOLLOW_BOTTOM _rule_(_VIEW_BOTTOM_, 0, _VIEW_BOTTOM_, 0)
#define B_FOLLOW_TOP_BOTTOM _rule_(_VIEW_TOP_, 0, _VIEW_BOTTOM_, 0)
#define B_FOLLOW_V_CENTER _rule_(_VIEW_CENTER_, 0, _VIEW_CENTER_, 0)

// SetViewBitmap() options and follow flags.
enum { B_TILE_BITMAP_X = 0x00000001, B_TILE_BITMAP_Y = 0x00000002, B_TILE_BITMAP = 0x00000003 };

// A rectangle of a window, drawn into the window's backing image. All
// coordinates are the view's own (its Bounds()); drawing is clipped to the
// view and to the part being updated. A view does nothing on the screen
// until it is added to a window; drawing calls outside a window are ignored.
//
// Drawing calls made outside Draw() (from a mouse hook, say) go into the
// backing image at once and reach the screen after the current message.
class B_EXPORT BView : public BHandler {
public:
	BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	BView(BMessage* archive);
	virtual ~BView();

	static BArchivable* Instantiate(BMessage* archive);
	// Fields as in the reference's "Archive fields of BWindow and BView"; deep adds the
	// children under "_views".
	virtual status_t Archive(BMessage* into, bool deep = true) const;

	// Hooks.
	virtual void AttachedToWindow();
	virtual void AllAttached();
	virtual void DetachedFromWindow();
	virtual void AllDetached();
	virtual void Draw(BRect updateRect);
	virtual void DrawAfterChildren(BRect updateRect);
	virtual void MessageReceived(BMessage* message);
	// B_ABOUT_REQUESTED for this view, as a replicant's dragger sends it: a
	// plain alert naming the view unless the view tells of itself.
	virtual void AboutRequested();
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void KeyUp(const char* bytes, int32 numBytes);
	virtual void FrameMoved(BPoint newPosition);
	virtual void FrameResized(float newWidth, float newHeight);
	virtual void WindowActivated(bool active);
	virtual void MakeFocus(bool focus = true);
	virtual void Pulse();
	virtual void TargetedByScrollView(BScrollView* scrollView);
	virtual void GetPreferredSize(float* width, float* height);
	virtual void ResizeToPreferred();
	virtual void SetFlags(uint32 flags);
	virtual void SetResizingMode(uint32 mode);
	virtual void Show();
	virtual void Hide();
	virtual void ScrollTo(BPoint where);

	// Tree.
	void AddChild(BView* child, BView* before = NULL);
	bool RemoveChild(BView* child);
	bool RemoveSelf();
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* NextSibling() const;
	BView* PreviousSibling() const;
	BView* Parent() const { return fParent; }
	BWindow* Window() const { return fWindow; }
	// Depth first through all descendants, this view included.
	BView* FindView(const char* name) const;

	// Geometry. Frame() is in the parent's coordinates (the window's for a
	// top view); Bounds() in the view's own, whose origin the scroll offset
	// moves.
	BRect Frame() const;
	BRect Bounds() const;
	void MoveTo(BPoint where);
	void MoveTo(float x, float y);
	void MoveBy(float dx, float dy);
	void ResizeTo(float width, float height);
	void ResizeBy(float dw, float dh);
	void ScrollTo(float x, float y) { ScrollTo(BPoint(x, y)); }
	void ScrollBy(float dx, float dy);
	BScrollBar* ScrollBar(orientation direction) const;
	uint32 ResizingMode() const { return fResizingMode; }
	uint32 Flags() const { return fFlags; }

	void ConvertToParent(BPoint* point) const;
	BPoint ConvertToParent(BPoint point) const;
	void ConvertFromParent(BPoint* point) const;
	BPoint ConvertFromParent(BPoint point) const;
	void ConvertToParent(BRect* rect) const;
	BRect ConvertToParent(BRect rect) const;
	void ConvertFromParent(BRect* rect) const;
	BRect ConvertFromParent(BRect rect) const;
	void ConvertToScreen(BPoint* point) const;
	BPoint ConvertToScreen(BPoint point) const;
	void ConvertFromScreen(BPoint* point) const;
	BPoint ConvertFromScreen(BPoint point) const;
	void ConvertToScreen(BRect* rect) const;
	BRect ConvertToScreen(BRect rect) const;
	void ConvertFromScreen(BRect* rect) const;
	BRect ConvertFromScreen(BRect rect) const;

	// Visibility: counted like BWindow's; a hidden view hides its children.
	bool IsHidden() const;
	bool IsHidden(const BView* looking) const;

	// Focus and input.
	bool IsFocus() const;
	// Where the pointer is, in this view's coordinates, and which buttons
	// are down. checkHistory is accepted and ignored.
	void GetMouse(BPoint* location, uint32* buttons, bool checkHistory = true);
	// Pointer events go to this view wherever the pointer is: for good with
	// SetEventMask, until the buttons are released with SetMouseEventMask
	// (meant for MouseDown()).
	status_t SetEventMask(uint32 mask, uint32 options = 0);
	uint32 EventMask() const { return fEventMask; }
	status_t SetMouseEventMask(uint32 mask, uint32 options = 0);

	// Invalidation: the area is drawn again once the current message is done.
	void Invalidate();
	void Invalidate(BRect rect);
	void Flush() const;
	void Sync() const;

	// State.
	virtual void SetViewColor(rgb_color color);
	void SetViewColor(uint8 r, uint8 g, uint8 b, uint8 a = 255);
	rgb_color ViewColor() const { return fViewColor; }
	virtual void SetHighColor(rgb_color color);
	void SetHighColor(uint8 r, uint8 g, uint8 b, uint8 a = 255);
	rgb_color HighColor() const;
	virtual void SetLowColor(rgb_color color);
	void SetLowColor(uint8 r, uint8 g, uint8 b, uint8 a = 255);
	rgb_color LowColor() const;
	virtual void SetDrawingMode(drawing_mode mode);
	drawing_mode DrawingMode() const;
	virtual void SetPenSize(float size);
	float PenSize() const;
	void SetLineMode(cap_mode lineCap, join_mode lineJoin, float miterLimit = B_DEFAULT_MITER_LIMIT);
	join_mode LineJoinMode() const;
	cap_mode LineCapMode() const;
	void MovePenTo(BPoint point);
	void MovePenTo(float x, float y);
	void MovePenBy(float x, float y);
	BPoint PenLocation() const;
	void PushState();
	void PopState();

	// Fonts. mask is the font's B_FONT_* fields to take (0x1FF: all).
	virtual void SetFont(const BFont* font, uint32 mask = 0x000001FF);
	void GetFont(BFont* font) const;
	void SetFontSize(float size);
	void GetFontHeight(font_height* height) const;
	float StringWidth(const char* string) const;
	float StringWidth(const char* string, int32 length) const;

	// Drawing. Lines and outlines cover the pixels they pass through, ends
	// included: a line from (0, 0) to (9, 0) with pen size 1 covers pixels
	// 0 to 9 of row 0.
	void StrokeLine(BPoint toPoint, pattern p = B_SOLID_HIGH);
	void StrokeLine(BPoint start, BPoint end, pattern p = B_SOLID_HIGH);
	void BeginLineArray(int32 count);
	void AddLine(BPoint start, BPoint end, rgb_color color);
	void EndLineArray();
	void StrokeRect(BRect rect, pattern p = B_SOLID_HIGH);
	void FillRect(BRect rect, pattern p = B_SOLID_HIGH);
	void StrokeRoundRect(BRect rect, float xRadius, float yRadius, pattern p = B_SOLID_HIGH);
	void FillRoundRect(BRect rect, float xRadius, float yRadius, pattern p = B_SOLID_HIGH);
	void StrokeEllipse(BPoint center, float xRadius, float yRadius, pattern p = B_SOLID_HIGH);
	void StrokeEllipse(BRect rect, pattern p = B_SOLID_HIGH);
	void FillEllipse(BPoint center, float xRadius, float yRadius, pattern p = B_SOLID_HIGH);
	void FillEllipse(BRect rect, pattern p = B_SOLID_HIGH);
	// Angles in degrees, counter-clockwise from the positive x axis.
	void StrokeArc(BRect rect, float startAngle, float arcAngle, pattern p = B_SOLID_HIGH);
	void FillArc(BRect rect, float startAngle, float arcAngle, pattern p = B_SOLID_HIGH);
	void StrokeTriangle(BPoint p1, BPoint p2, BPoint p3, pattern p = B_SOLID_HIGH);
	void FillTriangle(BPoint p1, BPoint p2, BPoint p3, pattern p = B_SOLID_HIGH);
	void StrokePolygon(const BPoint* points, int32 count, bool closed = true, pattern p = B_SOLID_HIGH);
	void FillPolygon(const BPoint* points, int32 count, pattern p = B_SOLID_HIGH);
	// The baseline starts at the point; the pen moves to the end of the text.
	void DrawString(const char* string, BPoint location);
	void DrawString(const char* string, int32 length, BPoint location);
	void DrawString(const char* string);
	void DrawString(const char* string, int32 length);
	void DrawChar(char c);
	void DrawChar(char c, BPoint location);
	void DrawBitmap(const BBitmap* bitmap);
	void DrawBitmap(const BBitmap* bitmap, BPoint where);
	void DrawBitmap(const BBitmap* bitmap, BRect destination);
	void DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination);
	void DrawBitmapAsync(const BBitmap* bitmap, BPoint where) { DrawBitmap(bitmap, where); }
	void DrawBitmapAsync(const BBitmap* bitmap, BRect source, BRect destination)
	{
		DrawBitmap(bitmap, source, destination);
	}

	// A bitmap drawn under the view's content, in place of the view colour.
	// The view keeps a copy; with B_TILE_BITMAP it repeats from the top-left
	// of the destination.
	void SetViewBitmap(const BBitmap* bitmap, BRect source, BRect destination,
		uint32 followFlags = B_FOLLOW_TOP | B_FOLLOW_LEFT, uint32 options = B_TILE_BITMAP);
	void SetViewBitmap(
		const BBitmap* bitmap, uint32 followFlags = B_FOLLOW_TOP | B_FOLLOW_LEFT, uint32 options = B_TILE_BITMAP);
	void ClearViewBitmap();

	// Drag and drop: while the button stays down the rectangle (this view's
	// coordinates) or the bitmap follows the pointer; at release the message
	// goes, marked dropped, to the window under the pointer, in this process
	// or another. The bitmap is taken over; offset is the pointer's place in
	// it. Replies go to replyTo, this view when NULL.
	void DragMessage(BMessage* message, BRect dragRect, BHandler* replyTo = NULL);
	void DragMessage(BMessage* message, BBitmap* bitmap, BPoint offset, BHandler* replyTo = NULL);

	virtual BHandler* ResolveSpecifier(
		BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property);
	virtual status_t GetSupportedSuites(BMessage* data);

private:
	friend class BWindow;
	friend struct BPrivate::ViewAccess;
	friend struct BPrivate::WindowAccess;
	friend class BPrivate::WindowData;

	BView(const BView&) = delete;
	BView& operator=(const BView&) = delete;

	void _InitView(BRect frame, uint32 resizingMode, uint32 flags);
	// AttachedToWindow() parents first, then AllAttached() children first.
	void _Attach(BWindow* window);
	void _CallAllAttached();
	void _Detach();
	void _CallAllDetached();
	void _ParentResized(float dw, float dh);
	void _MoveResize(BRect newFrame);
	// Window coordinates of the view's Bounds().LeftTop().
	BPoint _OriginInWindow() const;
	BPoint _ConvertFromWindow(BPoint where) const;
	// The view's area in window coordinates, clipped by its ancestors.
	BRect _VisibleInWindow() const;
	BView* _ViewAt(BPoint windowWhere);
	bool _IsAncestorOf(const BView* view) const;
	void _InvalidateInParent(BRect frame);
	// Draws the part of the region (window coordinates) this view and its
	// children cover; the second form from where its parent lies in the
	// window and what shows of it (NULL: all, for a view without one).
	void _Draw(cairo_region_t* region);
	void _Draw(cairo_region_t* region, BPoint parentOrigin, const BRect* parentVisible);
	void _DrawBackground(cairo_t* context, BRect updateRect);

	BWindow* fWindow;
	BView* fParent;
	BRect fFrame;
	BPoint fScrollOffset;
	uint32 fResizingMode;
	uint32 fFlags;
	int32 fHideLevel;
	uint32 fEventMask;
	uint32 fEventOptions;
	rgb_color fViewColor;
	BPrivate::ViewState* fState;
	// The rest of what the view holds, where it can grow.
	BPrivate::ViewData* fData;
	// A cairo surface of its own, so the caller's bitmap may go.
	void* fViewBitmap;
	BRect fViewBitmapSource;
	BRect fViewBitmapDestination;
	uint32 fViewBitmapOptions;
	BScrollBar* fHorizontalScrollBar;
	BScrollBar* fVerticalScrollBar;

private:
	// Room for the virtual methods a later minor version adds.
	virtual void _ReservedView1();
	virtual void _ReservedView2();
	virtual void _ReservedView3();
};
