#pragma once

#include "display/KeyTracker.h"

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

namespace BPrivate {

// The compose table of the locale the user writes in, through which a dead
// key and the key after it make one character, for a keyboard of xkb keys.
// Used from one thread at a time.
class XkbCompose {
public:
	XkbCompose() = default;
	~XkbCompose();
	XkbCompose(const XkbCompose&) = delete;
	XkbCompose& operator=(const XkbCompose&) = delete;

	// Reads the table once; without one, keys pass as they are.
	void Open(xkb_context* context);
	// A press of a key that may take part in a sequence (no modifier key,
	// no command): the press that ends one has the composed character, one
	// that begins, goes on with or breaks off a sequence is composing.
	void Feed(XkbKey* key);

private:
	xkb_compose_table* fTable = NULL;
	xkb_compose_state* fState = NULL;
};

} // namespace BPrivate
