/*
 * Draws a window's title bar with cairo into shared memory and shows it as a subsurface above the
 * window's content. SetTitle() only marks the bar as out of date; Show() compares width, scale and
 * focus with the last ones and redraws when something changed. PartAt() finds the close box by the
 * same sums as the drawing, so the two must change together. The surface and its buffers belong to
 * the window's event queue, and a new drawing appears with the window's next commit.
 */
#include "display/wayland/WaylandDecoration.h"

#include "display/wayland/WaylandConnection.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace BPrivate {

namespace {

// The close box's side and its gap from the bar's right end.
constexpr int32 kBoxSize = 14;
constexpr int32 kBoxGap = 5;

} // namespace

const wl_buffer_listener WaylandDecoration::kBufferListener = {
	// Each drawing has a buffer of its own, gone once shown.
	[](void*, wl_buffer* buffer) { wl_buffer_destroy(buffer); },
};

WaylandDecoration::WaylandDecoration(WaylandConnection* connection, wl_surface* parent, wl_event_queue* queue)
	: fConnection(connection),
	  fQueue(queue),
	  fSurface(NULL),
	  fSubsurface(NULL),
	  fBuffer(NULL),
	  fWidth(0),
	  fScale(1),
	  fActive(false),
	  fDirty(true)
{
	// A new object takes the queue of the proxy it is made from. The wrapper gives the surface the
	// window's queue from its start, without moving the shared compositor object to it.
	wl_compositor* compositor = static_cast<wl_compositor*>(wl_proxy_create_wrapper(connection->Compositor()));
	wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(compositor), queue);
	fSurface = wl_compositor_create_surface(compositor);
	wl_proxy_wrapper_destroy(compositor);
	fSubsurface = wl_subcompositor_get_subsurface(connection->Subcompositor(), fSurface, parent);
	// The bar's bottom edge meets the content's top, at y 0 of the parent.
	wl_subsurface_set_position(fSubsurface, 0, -kHeight);
	wl_subsurface_place_above(fSubsurface, parent);
}

WaylandDecoration::~WaylandDecoration()
{
	if (fSubsurface != NULL)
		wl_subsurface_destroy(fSubsurface);
	if (fSurface != NULL) {
		// Unrouted before it is destroyed, so that the seat's events are no longer looked up by a
		// dead surface.
		fConnection->Unroute(fSurface);
		wl_surface_destroy(fSurface);
	}
}

void WaylandDecoration::SetTitle(const char* title)
{
	// The title must not be NULL, as a std::string is assigned from it. It shows only after the
	// next Show().
	fTitle = title;
	fDirty = true;
}

void WaylandDecoration::Show(int32 width, float scale, bool active)
{
	if (width != fWidth || scale != fScale || active != fActive)
		fDirty = true;
	fWidth = width;
	fScale = scale;
	fActive = active;
	// fDirty starts out true, so the first call draws. A drawing that fails leaves it set, and the
	// next call tries again.
	if (fDirty)
		_Draw();
}

WaylandDecoration::Part WaylandDecoration::PartAt(BPoint where) const
{
	if (where.x < 0 || where.y < 0 || where.x >= fWidth || where.y >= kHeight)
		return kNowhere;
	// For a width of 200 the box begins at 200 - 5 - 14 = 181 and ends before 195, which leaves
	// the gap of 5.
	float boxLeft = fWidth - kBoxGap - kBoxSize;
	float boxTop = (kHeight - kBoxSize) / 2;
	if (where.x >= boxLeft && where.x < boxLeft + kBoxSize && where.y >= boxTop && where.y < boxTop + kBoxSize)
		return kCloseBox;
	return kTitleBar;
}

void WaylandDecoration::_Draw()
{
	// A buffer's scale is a whole number, so 1.25 is drawn at 2: a bar 200 wide gets 400 pixels a
	// row and a stride of 1600 bytes.
	int32 scale = std::max<int32>(1, int32(ceilf(fScale)));
	int32 width = std::max<int32>(1, fWidth) * scale;
	int32 height = kHeight * scale;
	int32 stride = width * 4;
	size_t size = size_t(stride) * size_t(height);
	int fd = memfd_create("replicants-title", MFD_CLOEXEC);
	if (fd < 0)
		return;
	void* data =
		ftruncate(fd, off_t(size)) == 0 ? mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
	if (data == MAP_FAILED) {
		close(fd);
		return;
	}
	cairo_surface_t* image = cairo_image_surface_create_for_data(
		static_cast<unsigned char*>(data), CAIRO_FORMAT_ARGB32, width, height, stride);
	cairo_t* cr = cairo_create(image);
	// From here on the coordinates are logical pixels, as in PartAt().
	cairo_scale(cr, scale, scale);
	// Our controls' look: a light bar, darker when the window has the
	// keyboard, with a raised edge.
	double shade = fActive ? 0.80 : 0.90;
	cairo_set_source_rgb(cr, shade, shade, shade * 0.98);
	cairo_paint(cr);
	cairo_set_line_width(cr, 1);
	cairo_set_source_rgb(cr, 1, 1, 1);
	cairo_move_to(cr, 0.5, kHeight - 0.5);
	cairo_line_to(cr, 0.5, 0.5);
	cairo_line_to(cr, fWidth - 0.5, 0.5);
	cairo_stroke(cr);
	cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
	cairo_move_to(cr, fWidth - 0.5, 0.5);
	cairo_line_to(cr, fWidth - 0.5, kHeight - 0.5);
	cairo_line_to(cr, 0.5, kHeight - 0.5);
	cairo_stroke(cr);

	double boxLeft = fWidth - kBoxGap - kBoxSize;
	double boxTop = (kHeight - kBoxSize) / 2;
	cairo_rectangle(cr, boxLeft + 0.5, boxTop + 0.5, kBoxSize - 1, kBoxSize - 1);
	cairo_set_source_rgb(cr, 0.95, 0.95, 0.95);
	cairo_fill_preserve(cr);
	cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
	cairo_stroke(cr);
	cairo_move_to(cr, boxLeft + 4, boxTop + 4);
	cairo_line_to(cr, boxLeft + kBoxSize - 4, boxTop + kBoxSize - 4);
	cairo_move_to(cr, boxLeft + kBoxSize - 4, boxTop + 4);
	cairo_line_to(cr, boxLeft + 4, boxTop + kBoxSize - 4);
	cairo_set_line_width(cr, 1.5);
	cairo_stroke(cr);

	cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
	cairo_set_font_size(cr, 12);
	cairo_text_extents_t extents;
	cairo_text_extents(cr, fTitle.c_str(), &extents);
	// Keeps a long title off the close box: at a width of 200 the text may fill 6 to 175, and the
	// box begins at 181. A very narrow bar gets an empty clip.
	cairo_rectangle(cr, 6, 0, std::max(0.0, boxLeft - 12), kHeight);
	cairo_clip(cr);
	cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
	// The bearing is the ink's top measured from the baseline. With a bearing of -9 and a height
	// of 12 the baseline lies 3 below the middle, and the ink reaches 6 to either side.
	cairo_move_to(cr, 8, kHeight / 2.0 - extents.y_bearing - extents.height / 2);
	cairo_show_text(cr, fTitle.c_str());
	cairo_destroy(cr);
	// Cairo has to be done with the pixels before they are unmapped below.
	cairo_surface_flush(image);
	cairo_surface_destroy(image);

	// Wrapped like the compositor above, so that the buffer's release event arrives in the
	// window's queue.
	wl_shm* shm = static_cast<wl_shm*>(wl_proxy_create_wrapper(fConnection->Shm()));
	wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(shm), fQueue);
	wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32(size));
	wl_proxy_wrapper_destroy(shm);
	wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_ARGB8888);
	wl_shm_pool_destroy(pool);
	close(fd);
	munmap(data, size);
	wl_buffer_add_listener(buffer, &kBufferListener, NULL);
	wl_surface_set_buffer_scale(fSurface, scale);
	wl_surface_attach(fSurface, buffer, 0, 0);
	// Counted in buffer pixels, hence the scaled width and height.
	wl_surface_damage_buffer(fSurface, 0, 0, width, height);
	// A synchronized subsurface: shown with the window's next commit.
	wl_surface_commit(fSurface);
	fDirty = false;
}

} // namespace BPrivate
