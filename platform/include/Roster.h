#pragma once

#include <Entry.h>
#include <OS.h>

#include <StorageDefs.h>

enum {
	B_SINGLE_LAUNCH = 0x0,
	B_MULTIPLE_LAUNCH = 0x1,
	B_EXCLUSIVE_LAUNCH = 0x2,
	B_LAUNCH_MASK = 0x3,
	B_BACKGROUND_APP = 0x4,
	B_ARGV_ONLY = 0x8
};

enum { B_REQUEST_LAUNCHED = 0x1, B_REQUEST_QUIT = 0x2, B_REQUEST_ACTIVATED = 0x4 };

struct app_info {
	app_info() : thread(-1), team(-1), port(-1), flags(B_SINGLE_LAUNCH), signature() {}
	~app_info() {}

	thread_id thread;
	team_id team;
	port_id port;
	uint32 flags;
	entry_ref ref;
	char signature[B_MIME_TYPE_LENGTH];
};
