#pragma once

#include <Point.h>
#include <SupportDefs.h>

#include "display/wayland/WaylandConnection.h"

#include <wayland-client.h>

#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <vector>

namespace BPrivate {

struct DisplayDrag;
class WaylandConnection;

// Drag and drop through the seat's data device. A drag of ours offers one
// private type, whose data is the drag's token: a window that is not ours
// knows no such type and refuses it. At a window of ours the token is read
// from the source, in this process or another, without blocking the reader,
// and the window says where the drag would land and whether it takes it.
// The clipboard's offers go to WaylandSelections, which shares the device.
// The reader's thread handles the device's events; a window's thread
// answers through Answer() and Finish(), a drag starts from any thread.
class WaylandDataDevice {
public:
	// What a drag offers.
	static constexpr const char* kTokenType = "application/x-vnd.replicants-drag-token";

	WaylandDataDevice(WaylandConnection* connection, wl_data_device_manager* manager, wl_seat* seat);
	~WaylandDataDevice();

	// Starts a drag from the press (serial) in a surface of ours; onEnd is
	// called on the reader's thread with whether a window took it.
	status_t Start(wl_surface* origin, uint32 serial, const DisplayDrag& drag, std::function<void(bool)> onEnd);

	// The clipboard's selection is this source of ours from now on, NULL
	// for none (WaylandSelections).
	void SetSelection(wl_data_source* source, uint32 serial);

	// A window's answer to the drag over it, which the compositor shows.
	void Answer(uint32 drag, bool takes, bool moves);
	// A window's answer to the drop on it.
	void Finish(uint32 drag, bool taken);

	// The token being read, for the reader's poll: -1 for none.
	int ReadFD() const { return fReadFD; }
	// The reader's poll found it readable.
	void ReadToken();

private:
	struct Source {
		WaylandDataDevice* device;
		wl_data_source* source = NULL;
		wl_surface* icon = NULL;
		wl_buffer* buffer = NULL;
		wl_surface* origin = NULL;
		std::string bytes;
		std::function<void(bool)> onEnd;
		bool released = false;
	};

	static const wl_data_device_listener kDeviceListener;
	static const wl_data_offer_listener kOfferListener;
	static const wl_data_source_listener kSourceListener;

	// With fLock held.
	void _Enter(uint32 serial, wl_surface* surface, BPoint where, wl_data_offer* offer);
	void _Leave();
	void _Over();
	void _Drop();
	// Tells the window under the drag where it is, and what it carries.
	void _Tell(WaylandInput::Kind kind);
	void _Forget();
	void _StopReading();
	wl_buffer* _IconBuffer(const DisplayDrag& drag);
	// The source's window lost the release to the drag: it gets one.
	void _GiveRelease(Source* source);
	void _End(Source* source, bool taken);

	WaylandConnection* fConnection;
	wl_data_device* fDevice;
	uint32 fVersion;

	// The offer announced last, not yet entered, and whether it has our
	// type; only the reader's.
	wl_data_offer* fNewOffer;
	bool fNewOfferOurs;
	std::vector<std::string> fNewOfferTypes;

	std::mutex fLock;
	// The drag over a window of ours: its offer, the surface, what it
	// carries once read, and the number the window answers with.
	wl_data_offer* fOffer;
	wl_surface* fSurface;
	uint32 fSerial;
	BPoint fWhere;
	uint32 fDrag;
	int fReadFD;
	std::string fBytes;
	bool fRead;
	bool fDropped;

	std::list<Source> fSources;
};

} // namespace BPrivate
