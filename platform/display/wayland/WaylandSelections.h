#pragma once

#include <OS.h>
#include <SupportDefs.h>

#include <wayland-client.h>

#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct pollfd;
struct zwp_primary_selection_device_manager_v1;
struct zwp_primary_selection_device_v1;
struct zwp_primary_selection_offer_v1;
struct zwp_primary_selection_source_v1;
struct zwp_primary_selection_device_v1_listener;
struct zwp_primary_selection_source_v1_listener;

namespace BPrivate {

class WaylandConnection;

// The clipboard (the data device's selection) and the primary selection
// (where the compositor has its protocol) of the seat. Our text is offered
// as UTF-8 under the names programs ask for, and Latin-1 as STRING; what
// another program holds is read from its offer through a pipe on the
// caller's thread, so the reader never waits for it. What we send goes as
// the receiver takes it, polled by the reader. A selection the compositor
// has no way to share is kept in the process. The reader hands the
// devices' events here; Set() and Get() are safe from any other thread.
class WaylandSelections {
public:
	enum Which { kClipboard, kPrimary, kCount };

	WaylandSelections(WaylandConnection* connection, zwp_primary_selection_device_manager_v1* primary);
	~WaylandSelections();
	WaylandSelections(const WaylandSelections&) = delete;
	WaylandSelections& operator=(const WaylandSelections&) = delete;

	status_t Set(Which which, const std::string& text);
	status_t Get(Which which, std::string* text, bigtime_t timeout);

	// From the reader: the data device's selection changed to this offer
	// (NULL for none), which offers these types; it is the selections'
	// from now on.
	void ClipboardOffered(wl_data_offer* offer, std::vector<std::string> types);

	// For the reader's poll: the answers being written, and the poll's
	// time-out in ms while some are (-1 for none).
	void AddWaits(std::vector<pollfd>* waits);
	int WaitTimeout();
	// The poll said these of the answers added.
	void Write(const pollfd* waits, size_t count);

private:
	// Another program's offer of a selection, and the types it has.
	struct Offer {
		void* offer = NULL;
		std::vector<std::string> types;
	};
	// An answer being written into a receiver's pipe.
	struct Outgoing {
		int fd;
		std::string bytes;
		size_t sent;
		bigtime_t last;
	};

	static const wl_data_source_listener kSourceListener;
	static const zwp_primary_selection_source_v1_listener kPrimarySourceListener;
	static const zwp_primary_selection_device_v1_listener kPrimaryDeviceListener;

	// On the reader, from the primary selection's device.
	void _NewPrimaryOffer(zwp_primary_selection_offer_v1* offer);
	void _PrimaryOffered(zwp_primary_selection_offer_v1* offer);

	// On the reader: a receiver asked for our text as type.
	void _Send(Which which, const char* type, int32 fd);
	// On the reader: the compositor gave the selection to another.
	void _Cancelled(Which which, void* source);
	// With fLock held.
	void _Forget(Which which);
	void _DestroyOffer(Which which, void* offer);
	void _Offered(Which which, void* offer, std::vector<std::string> types);
	// Writes what the pipe takes now; false once it is done or broken.
	static bool _WriteSome(Outgoing* outgoing);

	WaylandConnection* fConnection;
	zwp_primary_selection_device_manager_v1* fPrimaryManager;
	zwp_primary_selection_device_v1* fPrimaryDevice;
	// The primary offer announced last, not yet the selection; only the
	// reader's.
	zwp_primary_selection_offer_v1* fNewPrimary;
	std::vector<std::string> fNewPrimaryTypes;

	std::mutex fLock;
	// Our text while we hold a selection, and the source it is offered by
	// (NULL where it is kept in the process).
	std::optional<std::string> fHeld[kCount];
	void* fSource[kCount];
	Offer fOffer[kCount];
	std::list<Outgoing> fOutgoing;
};

} // namespace BPrivate
