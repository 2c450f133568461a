#pragma once

// Scripting a shelf in another process as the inspector does: the
// messenger of the shelf of a view of a window of an application, then its
// replicants by index and by id.

#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>
#include <View.h>

#include "interface/ShelfRequests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test {

constexpr bigtime_t kShelfReplyTimeout = 5000000;

inline BMessage Send(const BMessenger& target, BMessage request)
{
	BMessage reply;
	EXPECT_EQ(target.SendMessage(&request, &reply, kShelfReplyTimeout, kShelfReplyTimeout), B_OK);
	return reply;
}

// The messenger of the shelf on that view of the window of that name, or of
// window 0 without one; invalid when there is none.
inline BMessenger ShelfMessenger(const BMessenger& application, const char* view, const char* window = NULL)
{
	BMessage request = BPrivate::shelf_messenger_request(view, window);
	BMessage reply;
	BMessenger shelf;
	if (application.SendMessage(&request, &reply, kShelfReplyTimeout, kShelfReplyTimeout) == B_OK)
		reply.FindMessenger("result", &shelf);
	return shelf;
}

inline BMessage ByID(uint32 what, const char* property, int32 id)
{
	return BPrivate::replicant_request(what, property, id);
}

// Every replicant's id, by index until the shelf has no more.
inline std::vector<int32> Ids(const BMessenger& shelf)
{
	std::vector<int32> ids;
	for (int32 index = 0; index < 1000; index++) {
		BMessage reply = Send(shelf, BPrivate::replicant_id_request(index));
		int32 id;
		if (reply.FindInt32("result", &id) != B_OK) {
			EXPECT_NE(reply.GetInt32("error", B_OK), B_OK);
			break;
		}
		ids.push_back(id);
	}
	return ids;
}

inline std::vector<std::string> Names(const BMessenger& shelf)
{
	std::vector<std::string> names;
	for (int32 id : Ids(shelf)) {
		BMessage reply = Send(shelf, ByID(B_GET_PROPERTY, "Name", id));
		EXPECT_EQ(reply.GetInt32("error", -1), B_OK);
		names.push_back(reply.GetString("result", "?"));
	}
	return names;
}

// What the shelf says of a replicant: "live", or "zombie: " and why.
inline std::string Status(const BMessenger& shelf, int32 id)
{
	return Send(shelf, ByID(B_GET_PROPERTY, "Status", id)).GetString("result", "?");
}

inline status_t Create(const BMessenger& shelf, const BMessage& archive, BPoint location)
{
	return Send(shelf, BPrivate::create_replicant_request(archive, location)).GetInt32("error", B_ERROR);
}

// The archive of a plain view: any host can make it.
inline BMessage PlainArchive(const char* name)
{
	BView view(BRect(0, 0, 29, 9), name, B_FOLLOW_NONE, B_WILL_DRAW);
	BMessage archive;
	view.Archive(&archive);
	return archive;
}

// A demo clock's archive: its code is the demo replicants' library.
inline BMessage ClockArchive(const char* name)
{
	BMessage archive(B_ARCHIVED_OBJECT);
	archive.AddString("class", "DemoClock");
	archive.AddString("_name", name);
	archive.AddRect("_frame", BRect(0, 0, 119, 49));
	archive.AddString("add_on", "application/x-vnd.tamo-DemoReplicants");
	return archive;
}

// An archive whose code nobody has: a host keeps it as a zombie.
inline BMessage ZombieArchive(const char* name)
{
	BMessage archive(B_ARCHIVED_OBJECT);
	archive.AddString("class", "NoSuchReplicantClass");
	archive.AddString("_name", name);
	archive.AddRect("_frame", BRect(0, 0, 59, 29));
	archive.AddString("add_on", "application/x-vnd.test-nobody");
	return archive;
}

} // namespace test
