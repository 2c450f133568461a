#pragma once

// Command codes of the container window's layout "ContainerWindow": the what
// of the bare messages its menu items and buttons send.
enum {
	CMD_NEW = 1,
	CMD_OPEN = 2,
	CMD_SAVE = 3,
	CMD_SAVE_AS = 4,
	CMD_ABOUT = 5,
	CMD_QUIT = 6,
	CMD_UNDO = 7,
	CMD_CUT = 8,
	CMD_COPY = 9,
	CMD_PASTE = 10,
	CMD_REMOVE_ALL = 12,
	CMD_TEST_REPLICANTS = 73
};
