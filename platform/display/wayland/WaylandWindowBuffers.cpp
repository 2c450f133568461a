/*
 * Drawing, asking and sending are separate steps here: Present() only notes which pixels changed,
 * Flush() marks a commit as wanted, and _Commit() copies and sends when nothing holds it back. A
 * commit that has to wait leaves fCommitWanted set, and the frame callback and the buffer release
 * both call _Commit() again to pick it up. Two records of change run side by side: each buffer's
 * stale area says what must be copied into it, fDamage what the compositor is told to redraw.
 */
#include "display/wayland/WaylandWindow.h"

#include "display/wayland/WaylandDecoration.h"

#include "viewporter-client.h"
#include "xdg-shell-client.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

// What a window shows: the backing image copied into buffers the compositor
// reads, a frame at a time.

namespace BPrivate {

namespace {

BRect Union(BRect a, BRect b)
{
	// An invalid rectangle, as BRect() is, stands for no area; joined with | it would still
	// stretch the result.
	if (!a.IsValid())
		return b;
	if (!b.IsValid())
		return a;
	return a | b;
}

} // namespace

const wl_callback_listener WaylandWindow::kFrameListener = {
	[](void* data, wl_callback* callback, uint32) {
		auto* self = static_cast<WaylandWindow*>(data);
		wl_callback_destroy(callback);
		// Cleared before _Commit(), which returns at once while a callback is outstanding.
		if (self->fFrameCallback == callback)
			self->fFrameCallback = NULL;
		self->_Commit();
	},
};

const wl_buffer_listener WaylandWindow::kBufferListener = {
	[](void* data, wl_buffer* released) {
		auto* self = static_cast<WaylandWindow*>(data);
		for (Buffer& buffer : self->fBuffers) {
			if (buffer.buffer == released)
				buffer.busy = false;
		}
		// A commit that found every buffer busy gets its second chance here.
		self->_Commit();
	},
};

void WaylandWindow::Present(cairo_surface_t* backing, BRect rect)
{
	if (backing == NULL || fDisplay == NULL)
		return;
	if (backing != fBacking) {
		// The pixels are read only in _Commit(), so the image is kept alive by a reference until
		// another replaces it.
		cairo_surface_reference(backing);
		if (fBacking != NULL)
			cairo_surface_destroy(fBacking);
		fBacking = backing;
	}
	float scale = fScale;
	// BRect's right and bottom are inclusive, hence the + 1 before scaling and the - 1 after. At
	// scale 1.5, columns 1 to 3 become floor(1.5) = 1 to ceil(6) - 1 = 5, so partly covered pixels
	// count.
	BRect device(floorf(rect.left * scale), floorf(rect.top * scale), ceilf((rect.right + 1) * scale) - 1,
		ceilf((rect.bottom + 1) * scale) - 1);
	// Each buffer was last filled at a different frame, so the change is owed to all of them, not
	// just the next one shown.
	for (Buffer& buffer : fBuffers)
		buffer.stale = Union(buffer.stale, device);
	fDamage = Union(fDamage, device);
}

void WaylandWindow::Flush()
{
	if (fDisplay == NULL)
		return;
	fCommitWanted = true;
	_Commit();
}

void WaylandWindow::_DestroyBuffer(Buffer& buffer)
{
	if (buffer.buffer != NULL)
		wl_buffer_destroy(buffer.buffer);
	if (buffer.data != NULL)
		munmap(buffer.data, buffer.size);
	// Back to an empty slot, which _FreeBuffer() may fill again.
	buffer = Buffer();
}

// An idle buffer of the right size wins, since only its stale part needs copying. Otherwise the
// first empty or idle slot is made anew. NULL means that all are busy or that memory could not be
// had.
WaylandWindow::Buffer* WaylandWindow::_FreeBuffer(int32 width, int32 height)
{
	Buffer* free = NULL;
	for (Buffer& buffer : fBuffers) {
		if (buffer.buffer != NULL && !buffer.busy && buffer.width == width && buffer.height == height)
			return &buffer;
		if (free == NULL && (buffer.buffer == NULL || !buffer.busy))
			free = &buffer;
	}
	if (free == NULL)
		return NULL;
	_DestroyBuffer(*free);
	int32 stride = width * 4;
	size_t size = size_t(stride) * size_t(height);
	int fd = memfd_create("replicants-window", MFD_CLOEXEC);
	if (fd < 0)
		return NULL;
	if (ftruncate(fd, off_t(size)) != 0) {
		close(fd);
		return NULL;
	}
	void* data = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
	if (data == MAP_FAILED) {
		close(fd);
		return NULL;
	}
	// Objects made through the wrapper inherit its queue, so the buffer's release arrives on the
	// window's own queue while the shared wl_shm proxy stays as it was.
	wl_shm* shm = static_cast<wl_shm*>(wl_proxy_create_wrapper(fConnection->Shm()));
	wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(shm), fQueue);
	wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32(size));
	wl_proxy_wrapper_destroy(shm);
	// The desk bar's surface is see-through where it does not show the
	// window.
	uint32 format = fKind == kLayer && fSetup.role == kDockWindowRole ? WL_SHM_FORMAT_ARGB8888 : WL_SHM_FORMAT_XRGB8888;
	free->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, format);
	// The buffer keeps the pool's memory alive, and the mapping outlives the descriptor.
	wl_shm_pool_destroy(pool);
	close(fd);
	free->data = data;
	free->size = size;
	free->width = width;
	free->height = height;
	free->busy = false;
	free->stale = BRect(0, 0, width - 1, height - 1);
	memset(data, 0, size);
	wl_buffer_add_listener(free->buffer, &kBufferListener, this);
	return free;
}

void WaylandWindow::_Commit()
{
	if (!fCommitWanted || !fWanted || !fConfigured || fFrameCallback != NULL || fBacking == NULL || fDisplay == NULL)
		return;
	float scale = fScale;
	// A whole scale is the buffer's; another is drawn at its pixels and
	// shown at the window's size.
	bool whole = scale == floorf(scale);
	// At scale 2 a width of 301 gives 602 pixels with buffer scale 2; at 1.5 it gives ceil(451.5)
	// = 452 with buffer scale 1, and the viewport shows them as 301.
	int32 bufferScale = whole ? int32(scale) : 1;
	int32 imageWidth = cairo_image_surface_get_width(fBacking);
	int32 imageHeight = cairo_image_surface_get_height(fBacking);
	int32 logicalWidth = fFrame.IntegerWidth() + 1;
	int32 logicalHeight = fFrame.IntegerHeight() + 1;
	bool spanning = fKind == kLayer && fSetup.role == kDockWindowRole && fSurfaceWidth > logicalWidth;
	int32 surfaceWidth = spanning ? fSurfaceWidth : logicalWidth;
	int32 width = whole ? surfaceWidth * bufferScale : int32(ceilf(surfaceWidth * scale));
	int32 height = whole ? logicalHeight * bufferScale : int32(ceilf(logicalHeight * scale));
	int32 offsetX = spanning ? int32(floorf(fFrame.left * scale)) : 0;
	Buffer* buffer = _FreeBuffer(width, height);
	if (buffer == NULL)
		return;
	if (buffer->offset != offsetX) {
		// The bar moved along its surface: what it left is see-through.
		memset(buffer->data, 0, buffer->size);
		buffer->stale = BRect(0, 0, width - 1, height - 1);
		buffer->offset = offsetX;
	}

	// What the buffer lacks of the image, clipped to both.
	BRect stale =
		buffer->stale & BRect(0, 0, imageWidth - 1, imageHeight - 1) & BRect(0, 0, width - offsetX - 1, height - 1);
	if (stale.IsValid()) {
		// Cairo must finish pending drawing before its pixels are read directly.
		cairo_surface_flush(fBacking);
		const uint8* source = cairo_image_surface_get_data(fBacking);
		int sourceStride = cairo_image_surface_get_stride(fBacking);
		uint8* target = static_cast<uint8*>(buffer->data);
		int32 left = int32(stale.left), top = int32(stale.top);
		int32 columns = int32(stale.right) - left + 1;
		for (int32 y = top; y <= int32(stale.bottom); y++) {
			const uint32* from = reinterpret_cast<const uint32*>(source + size_t(y) * sourceStride) + left;
			uint32* to = reinterpret_cast<uint32*>(target + size_t(y) * size_t(buffer->width) * 4) + offsetX + left;
			// This buffer's format has alpha, so the window's pixels are made opaque against the
			// see-through rest.
			if (spanning) {
				for (int32 x = 0; x < columns; x++)
					to[x] = from[x] | 0xff000000u;
			} else
				memcpy(to, from, size_t(columns) * 4);
		}
	}
	buffer->stale = BRect();

	wl_surface_attach(fSurface, buffer->buffer, 0, 0);
	// Relative to the last commit, not to this buffer's old content, and shifted to where the
	// image lies in the buffer.
	BRect damage = fDamage & BRect(0, 0, imageWidth - 1, imageHeight - 1);
	if (damage.IsValid())
		wl_surface_damage_buffer(fSurface, int32(damage.left) + offsetX, int32(damage.top), damage.IntegerWidth() + 1,
			damage.IntegerHeight() + 1);
	if (buffer->width != fShownWidth || buffer->height != fShownHeight || offsetX != fShownOffset) {
		wl_surface_damage_buffer(fSurface, 0, 0, buffer->width, buffer->height);
		fShownWidth = buffer->width;
		fShownHeight = buffer->height;
		fShownOffset = offsetX;
	}
	fDamage = BRect();
	wl_surface_set_buffer_scale(fSurface, bufferScale);
	if (fViewport != NULL) {
		// -1, -1 unsets the destination, so the size follows from the buffer scale again.
		if (whole)
			wp_viewport_set_destination(fViewport, -1, -1);
		else
			wp_viewport_set_destination(fViewport, surfaceWidth, logicalHeight);
	}
	// The title bar lies above the content's origin: with a bar of 20 and content 300 high, the
	// geometry starts at -20 and is 320 high.
	if (fKind == kToplevel && fXdgSurface != NULL)
		xdg_surface_set_window_geometry(fXdgSurface, 0, -_BarHeight(), logicalWidth, logicalHeight + _BarHeight());
	if (spanning || fKind == kLayer) {
		// Only the window takes the pointer.
		wl_region* region = wl_compositor_create_region(fConnection->Compositor());
		wl_region_add(region, int32(fFrame.left), 0, logicalWidth, logicalHeight);
		// A NULL region resets input to the whole surface.
		if (!spanning) {
			wl_region_destroy(region);
			region = NULL;
		}
		wl_surface_set_input_region(fSurface, region);
		if (region != NULL)
			wl_region_destroy(region);
	}
	if (fDecor != NULL)
		fDecor->Show(logicalWidth, scale, fActive);
	// Requested before the commit, as it takes effect with it; until it fires, _Commit() sends
	// nothing more.
	fFrameCallback = wl_surface_frame(fSurface);
	wl_callback_add_listener(fFrameCallback, &kFrameListener, this);
	wl_surface_commit(fSurface);
	buffer->busy = true;
	fCommitWanted = false;
	fConnection->Flush();
}

} // namespace BPrivate
