#pragma once

#include <OS.h>
#include <SupportDefs.h>

#include <xcb/xcb.h>

#include <condition_variable>
#include <list>
#include <mutex>
#include <optional>
#include <string>

namespace BPrivate {

class X11Connection;

// The CLIPBOARD and PRIMARY selections of the X server, held and read by
// the connection's own window: text given to other programs as UTF8_STRING,
// text/plain;charset=utf-8, TEXT or STRING (Latin-1) at their asking, and
// taken from them as the first of those the holder has. What does not fit
// one request goes in pieces (INCR), both ways. The reader hands every
// event here first; Set() and Get() are safe from any other thread.
class X11Selections {
public:
	enum Which { kClipboard, kPrimary, kCount };

	explicit X11Selections(X11Connection* connection);

	status_t Set(Which which, const std::string& text);
	status_t Get(Which which, std::string* text, bigtime_t timeout);

	// From the reader: true when the event was the selections'.
	bool HandleEvent(xcb_generic_event_t* event);

private:
	// A reply to another program that goes in pieces.
	struct Outgoing {
		xcb_window_t requestor;
		xcb_atom_t property;
		xcb_atom_t type;
		std::string bytes;
		size_t sent;
		bigtime_t last;
	};
	enum Reading { kIdle, kAsked, kInPieces, kRead, kRefused };

	xcb_atom_t _AtomOf(Which which) const;
	void _Answer(const xcb_selection_request_event_t* request);
	// The text in the form a target asks for, and the type it goes as;
	// false for a target it cannot have.
	bool _Convert(Which which, xcb_atom_t target, std::string* bytes, xcb_atom_t* type);
	void _Notify(const xcb_selection_request_event_t* request, xcb_atom_t property);
	void _SendPiece(Outgoing* outgoing);
	// With fLock held: what the property of our window holds, deleted.
	bool _TakeProperty(std::string* bytes, xcb_atom_t* type);
	status_t _Ask(Which which, xcb_atom_t target, std::string* bytes, bigtime_t deadline);

	X11Connection* fConnection;
	std::mutex fLock;
	std::condition_variable fRead;
	std::optional<std::string> fHeld[kCount];
	std::list<Outgoing> fOutgoing;
	// One read at a time, into our window's property.
	std::mutex fGetLock;
	Reading fReading;
	std::string fIncoming;
	xcb_atom_t fIncomingType;
};

} // namespace BPrivate
