#pragma once

#include <Message.h>
#include <Point.h>

namespace BPrivate {

// The requests a shelf in another program answers (Shelf.cpp holds the
// answers), as the inspector, the tests and the benchmarks send them. A
// replicant is named by its index or, for as long as it lives, its id.

// "Messenger" of "Shelf" of the view of that name: for its window.
B_PRIVATE_EXPORT BMessage shelf_messenger_request(const char* view);
// The same for its application: of the window of that name, or of window
// 0 for NULL.
B_PRIVATE_EXPORT BMessage shelf_messenger_request(const char* view, const char* window);

// "ID" of the replicant at that index: none past the last.
B_PRIVATE_EXPORT BMessage replicant_id_request(int32 index);
// A property of the replicant with that id ("Name", "Status"), or with NULL
// the replicant itself: its archive for B_GET_PROPERTY, its end for
// B_DELETE_PROPERTY.
B_PRIVATE_EXPORT BMessage replicant_request(uint32 command, const char* property, int32 id);
// Instantiates the archive on the shelf, its left top at location.
B_PRIVATE_EXPORT BMessage create_replicant_request(const BMessage& archive, BPoint location);

} // namespace BPrivate
