// The yardstick of the Wayland start: the least a program of this kind does
// to show a window on a compositor. It maps one toplevel of the container's
// size, draws it once (the panel grey and a line of text, as our windows
// have) into a shared-memory buffer, and then only waits for its end.

#include <cairo.h>
#include <wayland-client.h>

#include "xdg-shell-client.h"

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// A single pass through main does the work: a roundtrip lets Global fill the three interface
// pointers, a commit without a buffer asks for the first configure, and kSurface acknowledges it
// and sets sConfigured. Only then is a buffer drawn, attached and committed, which puts the window
// on screen. Callbacks run on the main thread inside the roundtrip and dispatch calls, so the
// statics they share with main need no lock.
const int kWidth = 381;
const int kHeight = 281;

wl_compositor* sCompositor;
wl_shm* sShm;
xdg_wm_base* sBase;
bool sConfigured;

void Global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
	// Surfaces inherit the version bound for the compositor, and wl_surface_damage_buffer, which
	// main calls, needs version 4.
	if (strcmp(interface, wl_compositor_interface.name) == 0)
		sCompositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
	else if (strcmp(interface, wl_shm_interface.name) == 0)
		sShm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
	else if (strcmp(interface, xdg_wm_base_interface.name) == 0)
		sBase = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
}

void GlobalRemove(void*, wl_registry*, uint32_t)
{}

const wl_registry_listener kRegistry = {Global, GlobalRemove};
// A compositor may treat a client that leaves pings unanswered as hung.
const xdg_wm_base_listener kBase = {[](void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }};
const xdg_surface_listener kSurface = {[](void*, xdg_surface* surface, uint32_t serial) {
	xdg_surface_ack_configure(surface, serial);
	sConfigured = true;
}};
// Empty functions rather than null slots, since libwayland aborts on an event whose slot is null.
// Proposed sizes and close requests are ignored.
const xdg_toplevel_listener kToplevel = {
	[](void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {},
	[](void*, xdg_toplevel*) {},
	[](void*, xdg_toplevel*, int32_t, int32_t) {},
	[](void*, xdg_toplevel*, wl_array*) {},
};

} // namespace

int main()
{
	wl_display* display = wl_display_connect(NULL);
	if (display == NULL)
		return 1;
	wl_registry* registry = wl_display_get_registry(display);
	wl_registry_add_listener(registry, &kRegistry, NULL);
	wl_display_roundtrip(display);
	if (sCompositor == NULL || sShm == NULL || sBase == NULL)
		return 1;
	xdg_wm_base_add_listener(sBase, &kBase, NULL);
	wl_surface* surface = wl_compositor_create_surface(sCompositor);
	xdg_surface* role = xdg_wm_base_get_xdg_surface(sBase, surface);
	xdg_surface_add_listener(role, &kSurface, NULL);
	xdg_toplevel* toplevel = xdg_surface_get_toplevel(role);
	xdg_toplevel_add_listener(toplevel, &kToplevel, NULL);
	xdg_toplevel_set_title(toplevel, "Minimal");
	xdg_toplevel_set_app_id(toplevel, "MinimalWaylandWindow");
	// xdg-shell forbids attaching a buffer before the first configure is acknowledged, so this
	// commit carries none.
	wl_surface_commit(surface);
	while (!sConfigured && wl_display_dispatch(display) >= 0) {
	}

	int stride = kWidth * 4;
	// 381 x 4 = 1524 bytes a row, and 1524 x 281 = 428244 bytes in all.
	size_t size = size_t(stride) * kHeight;
	int fd = memfd_create("minimal", MFD_CLOEXEC);
	// A new memfd is empty; touching the mapping without this growth would raise SIGBUS.
	if (fd < 0 || ftruncate(fd, off_t(size)) != 0)
		return 1;
	void* data = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
	if (data == MAP_FAILED)
		return 1;
	cairo_surface_t* image = cairo_image_surface_create_for_data(
		static_cast<unsigned char*>(data), CAIRO_FORMAT_RGB24, kWidth, kHeight, stride);
	cairo_t* cr = cairo_create(image);
	cairo_set_source_rgb(cr, 216 / 255.0, 216 / 255.0, 216 / 255.0);
	cairo_paint(cr);
	cairo_set_source_rgb(cr, 0, 0, 0);
	cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
	cairo_set_font_size(cr, 12);
	cairo_move_to(cr, 20, 40);
	cairo_show_text(cr, "Minimal window");
	cairo_destroy(cr);
	// Pending drawing must reach the shared memory before the compositor reads it.
	cairo_surface_flush(image);
	cairo_surface_destroy(image);
	wl_shm_pool* pool = wl_shm_create_pool(sShm, fd, int32_t(size));
	wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, kWidth, kHeight, stride, WL_SHM_FORMAT_XRGB8888);
	wl_surface_attach(surface, buffer, 0, 0);
	wl_surface_damage_buffer(surface, 0, 0, kWidth, kHeight);
	wl_surface_commit(surface);
	// Still dispatches after the drawing, so pings get their pong; a lost connection returns -1
	// and ends the loop.
	while (wl_display_dispatch(display) >= 0) {
	}
	return 0;
}
