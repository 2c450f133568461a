#include "display/x11/X11Keyboard.h"

#include "display/Display.h"

#include "display/x11/XcbReply.h"

#include <InterfaceDefs.h>

// The header names a field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>

#include <cstdlib>
#include <cstring>

namespace BPrivate {

namespace {

// What the server tells of a changed keyboard: a new one (another layout)
// or a new mapping of this one.
constexpr uint16 kKeymapEvents = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
constexpr uint16 kMapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
	XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
	XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;

// Every XKB event starts so.
struct XkbEventHead {
	uint8 responseType;
	uint8 xkbType;
	uint16 sequence;
	xcb_timestamp_t time;
	uint8 deviceID;
};

} // namespace

X11Keyboard::X11Keyboard() : fConnection(NULL), fContext(NULL), fKeymap(NULL), fState(NULL), fDevice(-1), fEventBase(0)
{}

X11Keyboard::~X11Keyboard()
{
	if (fState != NULL)
		xkb_state_unref(fState);
	if (fKeymap != NULL)
		xkb_keymap_unref(fKeymap);
	if (fContext != NULL)
		xkb_context_unref(fContext);
}

bool X11Keyboard::Open(xcb_connection_t* connection)
{
	std::lock_guard<std::mutex> lock(fLock);
	fConnection = connection;
	if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
			XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, NULL, NULL, &fEventBase, NULL)) {
		return false;
	}
	fContext = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
	if (fContext == NULL)
		return false;
	fDevice = xkb_x11_get_core_keyboard_device_id(connection);
	if (fDevice < 0)
		return false;
	// A held key repeats as presses alone, not as release and press pairs:
	// a program can then tell a repeat from a new press.
	uint32 repeat = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
	x11_reply(connection, xcb_xkb_per_client_flags_reply,
		xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, repeat, repeat, 0, 0, 0));
	xcb_xkb_select_events(connection, uint16(fDevice), kKeymapEvents, 0, kKeymapEvents, kMapParts, kMapParts, NULL);
	_ReadKeymap();
	fCompose.Open(fContext);
	return fKeymap != NULL;
}

void X11Keyboard::_ReadKeymap()
{
	xkb_keymap* keymap = xkb_x11_keymap_new_from_device(fContext, fConnection, fDevice, XKB_KEYMAP_COMPILE_NO_FLAGS);
	if (keymap == NULL)
		return;
	xkb_state* state = xkb_x11_state_new_from_device(keymap, fConnection, fDevice);
	if (state == NULL) {
		xkb_keymap_unref(keymap);
		return;
	}
	if (fState != NULL)
		xkb_state_unref(fState);
	if (fKeymap != NULL)
		xkb_keymap_unref(fKeymap);
	fKeymap = keymap;
	fState = state;
}

bool X11Keyboard::HandleEvent(xcb_generic_event_t* event)
{
	if (fEventBase == 0 || (event->response_type & 0x7f) != fEventBase)
		return false;
	const XkbEventHead* head = reinterpret_cast<const XkbEventHead*>(event);
	if (head->xkbType != XCB_XKB_NEW_KEYBOARD_NOTIFY && head->xkbType != XCB_XKB_MAP_NOTIFY)
		return true;
	std::lock_guard<std::mutex> lock(fLock);
	if (head->deviceID == fDevice)
		_ReadKeymap();
	return true;
}

bool X11Keyboard::Translate(xcb_keycode_t code, uint16 eventState, bool press, Key* key)
{
	std::lock_guard<std::mutex> lock(fLock);
	if (fState == NULL)
		return false;
	// Characters come without Control: with the command key held a program
	// still sees the letter.
	uint32 locked = eventState & (XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2);
	uint32 depressed = eventState & ~(locked | XCB_MOD_MASK_CONTROL) & 0xff;
	xkb_layout_index_t group = (eventState >> 13) & 3;
	xkb_state_update_mask(fState, depressed, 0, locked, 0, 0, group);
	key->symbol = xkb_state_key_get_one_sym(fState, code);
	char text[64] = {};
	int length = xkb_state_key_get_utf8(fState, code, text, sizeof(text));
	key->text.assign(text, length > 0 ? size_t(length) : 0);
	key->plain = 0;
	const xkb_keysym_t* plain = NULL;
	if (xkb_keymap_key_get_syms_by_level(fKeymap, code, group, 0, &plain) > 0)
		key->plain = xkb_keysym_to_utf32(plain[0]);
	key->composing = false;
	// Modifier keys pass through a sequence without touching it; a key
	// with Control held is a command, not part of a character.
	if (press && KeyTracker::ModifierKey(key->symbol) == 0 && (eventState & XCB_MOD_MASK_CONTROL) == 0)
		fCompose.Feed(key);
	return true;
}

uint32 X11Keyboard::Modifiers(uint16 state)
{
	uint32 modifiers = 0;
	if ((state & XCB_MOD_MASK_SHIFT) != 0)
		modifiers |= B_SHIFT_KEY;
	if ((state & XCB_MOD_MASK_CONTROL) != 0)
		modifiers |= B_COMMAND_KEY;
	if ((state & XCB_MOD_MASK_1) != 0)
		modifiers |= B_OPTION_KEY;
	if ((state & XCB_MOD_MASK_4) != 0)
		modifiers |= B_MENU_KEY;
	if ((state & XCB_MOD_MASK_LOCK) != 0)
		modifiers |= B_CAPS_LOCK;
	if ((state & XCB_MOD_MASK_2) != 0)
		modifiers |= B_NUM_LOCK;
	return modifiers;
}

} // namespace BPrivate
