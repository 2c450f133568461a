/*
 * Carries drags over the Wayland data device as a short token that goes through a pipe from the
 * drag's source to the window under it. For a drag coming in, the offer's types are gathered
 * first, the enter claims the offer and asks for the token, and the window hears of the drag only
 * once ReadToken() has met the pipe's end. Its answers come back through Answer() and Finish(),
 * matched by the drag's number. For a drag going out, Start() makes a source that stays in
 * fSources until the compositor finishes or cancels it. fLock guards the state that the reader's
 * and the windows' threads share.
 */
#include "display/wayland/WaylandDataDevice.h"

#include "display/DisplayDriver.h"
#include "display/wayland/WaylandConnection.h"
#include "display/wayland/WaylandSelections.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace BPrivate {

namespace {

// More than any token: what a source sends beyond it is not ours.
constexpr size_t kMostTokenBytes = 4096;

BPoint SurfacePoint(wl_fixed_t x, wl_fixed_t y)
{
	// Rounds down, not toward zero: 10.75 gives 10 and -0.25 gives -1, so a point just left of the
	// surface stays outside it.
	return BPoint(floorf(float(wl_fixed_to_double(x))), floorf(float(wl_fixed_to_double(y))));
}

} // namespace

const wl_data_offer_listener WaylandDataDevice::kOfferListener = {
	// offer: one of its types
	[](void* data, wl_data_offer* offer, const char* type) {
		auto* self = static_cast<WaylandDataDevice*>(data);
		if (offer != self->fNewOffer)
			return;
		// Only the type's name decides, so a drag from another process that offers the token type
		// counts as ours too.
		if (strcmp(type, kTokenType) == 0)
			self->fNewOfferOurs = true;
		self->fNewOfferTypes.push_back(type);
	},
	// source_actions, action
	[](void*, wl_data_offer*, uint32) {},
	[](void*, wl_data_offer*, uint32) {},
};

const wl_data_device_listener WaylandDataDevice::kDeviceListener = {
	// data_offer: its types follow, then an enter or a selection
	[](void* data, wl_data_device*, wl_data_offer* offer) {
		auto* self = static_cast<WaylandDataDevice*>(data);
		// An enter or a selection sets fNewOffer to NULL when it claims the offer, so one still
		// here was claimed by neither and is destroyed before the next takes its place.
		if (self->fNewOffer != NULL)
			wl_data_offer_destroy(self->fNewOffer);
		self->fNewOffer = offer;
		self->fNewOfferOurs = false;
		self->fNewOfferTypes.clear();
		// The listener has to be on before this handler returns, as the events naming the offer's
		// types come next.
		wl_data_offer_add_listener(offer, &kOfferListener, self);
	},
	// enter
	[](void* data, wl_data_device*, uint32 serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y,
		wl_data_offer* offer) {
		auto* self = static_cast<WaylandDataDevice*>(data);
		std::lock_guard<std::mutex> lock(self->fLock);
		self->_Enter(serial, surface, SurfacePoint(x, y), offer);
	},
	// leave
	[](void* data, wl_data_device*) {
		auto* self = static_cast<WaylandDataDevice*>(data);
		std::lock_guard<std::mutex> lock(self->fLock);
		self->_Leave();
	},
	// motion
	[](void* data, wl_data_device*, uint32, wl_fixed_t x, wl_fixed_t y) {
		auto* self = static_cast<WaylandDataDevice*>(data);
		std::lock_guard<std::mutex> lock(self->fLock);
		// Kept even while the token is still being read: _Over() tells nothing then, and the first
		// kDragOver after the read uses the latest place.
		self->fWhere = SurfacePoint(x, y);
		self->_Over();
	},
	// drop
	[](void* data, wl_data_device*) {
		auto* self = static_cast<WaylandDataDevice*>(data);
		std::lock_guard<std::mutex> lock(self->fLock);
		self->_Drop();
	},
	// selection: the clipboard's offer, the selections' from now on
	[](void* data, wl_data_device*, wl_data_offer* offer) {
		auto* self = static_cast<WaylandDataDevice*>(data);
		std::vector<std::string> types;
		// The types go along only with the offer they were gathered for. Clearing fNewOffer hands
		// the offer on, so that the next data_offer does not destroy it.
		if (offer != NULL && offer == self->fNewOffer) {
			types.swap(self->fNewOfferTypes);
			self->fNewOffer = NULL;
		}
		self->fConnection->Selections()->ClipboardOffered(offer, std::move(types));
	},
};

const wl_data_source_listener WaylandDataDevice::kSourceListener = {
	// target: the type the window under it takes, or none
	[](void*, wl_data_source*, const char*) {},
	// send: the token, to a window that asked for it
	[](void* data, wl_data_source*, const char* type, int32 fd) {
		auto* source = static_cast<Source*>(data);
		if (strcmp(type, kTokenType) == 0) {
			size_t written = 0;
			// A pipe may take only part of the bytes at once, so each round goes on from what was
			// written. An interrupted write is tried again; another error ends the loop.
			while (written < source->bytes.size()) {
				ssize_t count = write(fd, source->bytes.data() + written, source->bytes.size() - written);
				if (count < 0 && errno == EINTR)
					continue;
				if (count <= 0)
					break;
				written += size_t(count);
			}
		}
		// Closing marks the token's end for the receiver, which reads until end of file. It is
		// done for an unknown type too, whose receiver then gets no bytes.
		close(fd);
	},
	// cancelled: nobody took it, or it was replaced
	[](void* data, wl_data_source*) {
		auto* source = static_cast<Source*>(data);
		source->device->_End(source, false);
	},
	// dnd_drop_performed: let go; the window under it answers next
	[](void* data, wl_data_source*) {
		auto* source = static_cast<Source*>(data);
		source->device->_GiveRelease(source);
	},
	// dnd_finished: taken
	[](void* data, wl_data_source*) {
		auto* source = static_cast<Source*>(data);
		source->device->_End(source, true);
	},
	// action
	[](void*, wl_data_source*, uint32) {},
};

WaylandDataDevice::WaylandDataDevice(WaylandConnection* connection, wl_data_device_manager* manager, wl_seat* seat)
	: fConnection(connection),
	  fDevice(NULL),
	  fVersion(wl_proxy_get_version(reinterpret_cast<wl_proxy*>(manager))),
	  fNewOffer(NULL),
	  fNewOfferOurs(false),
	  fOffer(NULL),
	  fSurface(NULL),
	  fSerial(0),
	  fDrag(0),
	  fReadFD(-1),
	  fRead(false),
	  fDropped(false)
{
	// The device inherits the manager's version, which is why fVersion can decide which of the
	// later requests may be sent on it and its offers.
	fDevice = wl_data_device_manager_get_data_device(manager, seat);
	wl_data_device_add_listener(fDevice, &kDeviceListener, this);
}

WaylandDataDevice::~WaylandDataDevice()
{
	std::lock_guard<std::mutex> lock(fLock);
	_Forget();
	if (fNewOffer != NULL)
		wl_data_offer_destroy(fNewOffer);
	// Drags still under way end here without a call of their onEnd.
	for (Source& source : fSources) {
		wl_data_source_destroy(source.source);
		if (source.icon != NULL)
			wl_surface_destroy(source.icon);
		if (source.buffer != NULL)
			wl_buffer_destroy(source.buffer);
	}
	// The release request exists from version 2 on and tells the compositor; before that only our
	// side of the object can be freed.
	if (fVersion >= 2)
		wl_data_device_release(fDevice);
	else
		wl_data_device_destroy(fDevice);
}

void WaylandDataDevice::_Enter(uint32 serial, wl_surface* surface, BPoint where, wl_data_offer* offer)
{
	_Forget();
	// Worked out before fNewOffer is cleared below, since it compares with it.
	bool ours = offer != NULL && offer == fNewOffer && fNewOfferOurs;
	if (offer == fNewOffer)
		fNewOffer = NULL;
	fOffer = offer;
	fSurface = surface;
	fSerial = serial;
	fWhere = where;
	// Each enter gets a new number, so a late answer finds no match: once drag 5 has entered,
	// Answer(4, ...) returns without touching the new offer.
	fDrag++;
	if (offer == NULL)
		return;
	if (!ours || !fConnection->IsRouted(surface)) {
		// Nothing of ours: refused here.
		wl_data_offer_accept(offer, serial, NULL);
		// No surface means that _Over() and _Drop() tell no window. fOffer stays set, so that
		// _Forget() still destroys the offer.
		fSurface = NULL;
		return;
	}
	int pipeFDs[2];
	// ReadToken() needs the non-blocking read end: it reads until EAGAIN, and would otherwise hold
	// up the reader's thread.
	if (pipe2(pipeFDs, O_CLOEXEC | O_NONBLOCK) != 0) {
		wl_data_offer_accept(offer, serial, NULL);
		fSurface = NULL;
		return;
	}
	// The token comes once its source has written it, which may be this
	// reader's own work: read as the poll says, never waited for.
	wl_data_offer_receive(offer, kTokenType, pipeFDs[1]);
	// The request has its own duplicate of the write end. Ours must go, or the read end would
	// never see end of file.
	close(pipeFDs[1]);
	fReadFD = pipeFDs[0];
	fConnection->Flush();
}

void WaylandDataDevice::ReadToken()
{
	std::lock_guard<std::mutex> lock(fLock);
	if (fReadFD < 0)
		return;
	char buffer[1024];
	while (true) {
		ssize_t count = read(fReadFD, buffer, sizeof(buffer));
		if (count < 0 && errno == EINTR)
			continue;
		// The source has more to write: what came so far stays in fBytes, and the open descriptor
		// brings the poll back here.
		if (count < 0 && errno == EAGAIN)
			return;
		if (count > 0) {
			fBytes.append(buffer, size_t(count));
			// Up to 4096 bytes the reading goes on; with the 4097th the bytes are dropped and the
			// reading ends, so the window gets an empty token.
			if (fBytes.size() <= kMostTokenBytes)
				continue;
			fBytes.clear();
		}
		break;
	}
	_StopReading();
	fRead = true;
	// The drop may come before the token's end. _Drop() then only noted it, and is called again
	// here to tell the window.
	if (fDropped)
		_Drop();
	else
		_Over();
}

void WaylandDataDevice::_StopReading()
{
	// Can be called with nothing open; the -1 left behind takes the pipe out of the reader's poll.
	if (fReadFD >= 0)
		close(fReadFD);
	fReadFD = -1;
}

void WaylandDataDevice::_Over()
{
	if (fSurface != NULL && fRead)
		_Tell(WaylandInput::kDragOver);
}

void WaylandDataDevice::_Tell(WaylandInput::Kind kind)
{
	WaylandInput input;
	input.kind = kind;
	input.where = fWhere;
	input.text = fBytes;
	// The window hands this number back to Answer() and Finish().
	input.code = fDrag;
	fConnection->Push(fSurface, std::move(input));
}

void WaylandDataDevice::_Drop()
{
	fDropped = true;
	// A refused drag has no window that would call Finish(), so its offer goes at once.
	if (fSurface == NULL) {
		_Forget();
		return;
	}
	if (fRead)
		_Tell(WaylandInput::kDrop);
}

void WaylandDataDevice::_Leave()
{
	// A drop waits for its window's answer.
	if (fDropped && fSurface != NULL)
		return;
	// Without a drop the drag is over for us, and a token half read is given up with its pipe.
	_Forget();
}

// Ends the drag over us and can be called when there is none. fDrag keeps its value, so that
// numbers go on rising from one drag to the next.
void WaylandDataDevice::_Forget()
{
	_StopReading();
	if (fOffer != NULL)
		wl_data_offer_destroy(fOffer);
	fOffer = NULL;
	fSurface = NULL;
	fBytes.clear();
	fRead = false;
	fDropped = false;
}

void WaylandDataDevice::Answer(uint32 drag, bool takes, bool moves)
{
	std::lock_guard<std::mutex> lock(fLock);
	// After the drop the answer is Finish()'s to give, so a late reply to a kDragOver changes
	// nothing.
	if (drag != fDrag || fOffer == NULL || fDropped)
		return;
	// A NULL type tells the compositor that the window refuses the drag.
	wl_data_offer_accept(fOffer, fSerial, takes ? kTokenType : NULL);
	if (fVersion >= 3) {
		// Actions exist from version 3 on. We name both copy and move as possible, and this one as
		// preferred.
		uint32 action = !takes ? WL_DATA_DEVICE_MANAGER_DND_ACTION_NONE
			: moves			   ? WL_DATA_DEVICE_MANAGER_DND_ACTION_MOVE
							   : WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY;
		wl_data_offer_set_actions(
			fOffer, WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY | WL_DATA_DEVICE_MANAGER_DND_ACTION_MOVE, action);
	}
	fConnection->Flush();
}

void WaylandDataDevice::Finish(uint32 drag, bool taken)
{
	std::lock_guard<std::mutex> lock(fLock);
	if (drag != fDrag || fOffer == NULL)
		return;
	// Taken, the source hears it finished; else it is cancelled.
	if (taken && fVersion >= 3)
		wl_data_offer_finish(fOffer);
	// Has to follow the finish request, as it destroys the offer. Destroyed unfinished, the offer
	// makes the compositor cancel the source.
	_Forget();
	fConnection->Flush();
}

void WaylandDataDevice::SetSelection(wl_data_source* source, uint32 serial)
{
	// Only queued here; it goes out with the next flush of the connection.
	wl_data_device_set_selection(fDevice, source, serial);
}

status_t WaylandDataDevice::Start(
	wl_surface* origin, uint32 serial, const DisplayDrag& drag, std::function<void(bool)> onEnd)
{
	std::lock_guard<std::mutex> lock(fLock);
	// The source's address is its listener's data, so it must not move while other drags come and
	// go; a list keeps it in place.
	Source& source = fSources.emplace_back();
	source.device = this;
	source.origin = origin;
	source.bytes = drag.bytes;
	source.onEnd = std::move(onEnd);
	source.source = wl_data_device_manager_create_data_source(fConnection->DataDeviceManager());
	wl_data_source_add_listener(source.source, &kSourceListener, &source);
	wl_data_source_offer(source.source, kTokenType);
	if (fVersion >= 3) {
		wl_data_source_set_actions(
			source.source, WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY | WL_DATA_DEVICE_MANAGER_DND_ACTION_MOVE);
	}
	source.buffer = _IconBuffer(drag);
	if (source.buffer != NULL) {
		// With an offset of (10, 5) the buffer is attached at (-10, -5), which puts its pixel (10,
		// 5) under the pointer. Without a buffer the icon stays NULL and the drag shows no image.
		source.icon = wl_compositor_create_surface(fConnection->Compositor());
		// The pointer holds the image where it held the dragged rectangle.
		wl_surface_attach(source.icon, source.buffer, -int32(drag.offset.x), -int32(drag.offset.y));
		wl_surface_damage(source.icon, 0, 0, INT32_MAX, INT32_MAX);
		wl_surface_commit(source.icon);
	}
	wl_data_device_start_drag(fDevice, source.source, origin, source.icon, serial);
	fConnection->Flush();
	return B_OK;
}

wl_buffer* WaylandDataDevice::_IconBuffer(const DisplayDrag& drag)
{
	// IntegerWidth() is one less than the pixels covered: a rectangle from 0 to 99 gives 99, so
	// 100 columns. The limit of 1024 a side keeps the size at 4 MiB at most, which fits the pool's
	// int32; a larger image loses its right and bottom parts.
	int32 width = std::clamp<int32>(drag.rect.IntegerWidth() + 1, 1, 1024);
	int32 height = std::clamp<int32>(drag.rect.IntegerHeight() + 1, 1, 1024);
	int32 stride = width * 4;
	size_t size = size_t(stride) * size_t(height);
	int fd = memfd_create("replicants-drag", MFD_CLOEXEC);
	if (fd < 0)
		return NULL;
	void* data =
		ftruncate(fd, off_t(size)) == 0 ? mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
	if (data == MAP_FAILED) {
		close(fd);
		return NULL;
	}
	uint32* pixels = static_cast<uint32*>(data);
	bool image = drag.pixels.size() == size_t(drag.rect.IntegerWidth() + 1) * size_t(drag.rect.IntegerHeight() + 1);
	for (int32 y = 0; y < height; y++) {
		for (int32 x = 0; x < width; x++) {
			uint32 pixel;
			if (image)
				pixel = drag.pixels[size_t(y) * size_t(drag.rect.IntegerWidth() + 1) + size_t(x)];
			else {
				// An outline of the rectangle, as a drag without an image
				// shows.
				bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
				// Opaque black at the edge, fully transparent inside.
				pixel = edge ? 0xff000000u : 0;
			}
			pixels[size_t(y) * size_t(width) + size_t(x)] = pixel;
		}
	}
	munmap(data, size);
	wl_shm_pool* pool = wl_shm_create_pool(fConnection->Shm(), fd, int32(size));
	wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_ARGB8888);
	// The buffer keeps the pool's memory alive, so the pool and our descriptor can both go.
	wl_shm_pool_destroy(pool);
	close(fd);
	return buffer;
}

void WaylandDataDevice::_GiveRelease(Source* source)
{
	// Both the drop and the source's end lead here, but the window may get only one release.
	if (source->released)
		return;
	source->released = true;
	WaylandInput input;
	input.kind = WaylandInput::kButton;
	input.down = false;
	input.buttons = 0;
	// Outside the surface, so that the release falls on nothing in the window.
	input.where = BPoint(-1, -1);
	fConnection->Push(source->origin, std::move(input));
}

void WaylandDataDevice::_End(Source* ended, bool taken)
{
	// Comes first, as the source is erased below.
	_GiveRelease(ended);
	std::function<void(bool)> onEnd;
	{
		std::lock_guard<std::mutex> lock(fLock);
		for (auto it = fSources.begin(); it != fSources.end(); ++it) {
			if (&*it != ended)
				continue;
			// Moved out so that it can be called once fLock is free: a callback that starts
			// another drag would otherwise lock the same mutex twice.
			onEnd = std::move(it->onEnd);
			wl_data_source_destroy(it->source);
			if (it->icon != NULL)
				wl_surface_destroy(it->icon);
			if (it->buffer != NULL)
				wl_buffer_destroy(it->buffer);
			fSources.erase(it);
			break;
		}
	}
	if (onEnd)
		onEnd(taken);
}

} // namespace BPrivate
