#pragma once

// Demo clocks put on a shelf as a drop makes them, for the benchmarks of the
// container at scale.

#include <Message.h>
#include <Messenger.h>
#include <OS.h>

#include "interface/ShelfRequests.h"

#include "DemoClock.h"

namespace bench {

// A clock's archive, as a drag from DemoReplicants carries it.
inline BMessage clock_archive()
{
	DemoClock made(BRect(0, 0, 119, 49));
	BMessage archive;
	made.Archive(&archive, true);
	return archive;
}

// Milliseconds the create waited, or -1 when it was not answered within
// timeout.
inline double create_clock(const BMessenger& shelf, const BMessage& archive, int32 index, bigtime_t timeout)
{
	// Overlapping, within the window's first 330 by 190 pixels: the last
	// of each column shows its seconds.
	BMessage create =
		BPrivate::create_replicant_request(archive, BPoint(float(index % 6) * 40 + 5, float((index / 6) % 6) * 25 + 5));
	BMessage reply;
	bigtime_t start = system_time();
	if (shelf.SendMessage(&create, &reply, timeout, timeout) != B_OK || reply.GetInt32("error", B_ERROR) != B_OK)
		return -1;
	return double(system_time() - start) / 1e3;
}

} // namespace bench
