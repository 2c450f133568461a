#pragma once

// Command codes of the inspector window's layout "InfoWindow": the what of
// the bare messages its buttons, lists and menu items send.
enum {
	CMD_DELETE = 9,
	CMD_COPY_TO_CONTAINER = 13,
	CMD_LIBRARY_SELECTED = 43,
	CMD_LIBRARY_INVOKED = 46,
	CMD_UNLOAD = 69,
	CMD_NEW = 78,
	CMD_OPEN = 79,
	CMD_SAVE = 80,
	CMD_SAVE_AS = 81,
	CMD_ABOUT = 82,
	CMD_QUIT = 83,
	CMD_UNDO = 84,
	CMD_CUT = 85,
	CMD_COPY = 86,
	CMD_PASTE = 87,
	CMD_REPLICANT_SELECTED = 116,
	CMD_REPLICANT_INVOKED = 119
};
