#pragma once

#include <SupportDefs.h>

typedef int32 team_id;
typedef int32 thread_id;
typedef int32 port_id;
typedef int32 sem_id;
typedef int32 area_id;

// The caller's own team, wherever a team is asked for.
enum { B_CURRENT_TEAM = 0 };

#define B_INFINITE_TIMEOUT (9223372036854775807LL)

enum { B_TIMEOUT = 0x8, B_RELATIVE_TIMEOUT = 0x8, B_ABSOLUTE_TIMEOUT = 0x10 };

#define B_OS_NAME_LENGTH 32
#define B_PAGE_SIZE 4096

enum {
	B_LOW_PRIORITY = 5,
	B_NORMAL_PRIORITY = 10,
	B_DISPLAY_PRIORITY = 15,
	B_URGENT_DISPLAY_PRIORITY = 20,
	B_REAL_TIME_DISPLAY_PRIORITY = 100,
	B_URGENT_PRIORITY = 110,
	B_REAL_TIME_PRIORITY = 120
};

// Microseconds on a monotonic clock.
B_EXPORT bigtime_t system_time();
B_EXPORT status_t snooze(bigtime_t microseconds);
B_EXPORT thread_id find_thread(const char* name);
B_EXPORT team_id current_team();
