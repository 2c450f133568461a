/*
 * Builds the scripting messages that reach a view's shelf and its replicants; specifiers go in
 * innermost first, because the last one added is resolved first.
 */
#include "interface/ShelfRequests.h"

#include <AppDefs.h>

namespace BPrivate {

BMessage shelf_messenger_request(const char* view)
{
	BMessage request(B_GET_PROPERTY);
	request.AddSpecifier("Messenger");
	request.AddSpecifier("Shelf");
	request.AddSpecifier("View", view);
	return request;
}

BMessage shelf_messenger_request(const char* view, const char* window)
{
	BMessage request = shelf_messenger_request(view);
	// Without a name, the window at index 0 is asked.
	if (window != NULL)
		request.AddSpecifier("Window", window);
	else
		request.AddSpecifier("Window", int32(0));
	return request;
}

BMessage replicant_id_request(int32 index)
{
	BMessage request(B_GET_PROPERTY);
	request.AddSpecifier("ID");
	request.AddSpecifier("Replicant", index);
	return request;
}

BMessage replicant_request(uint32 command, const char* property, int32 id)
{
	BMessage request(command);
	// With NULL the request is for the replicant itself: its archive, or its deletion.
	if (property != NULL)
		request.AddSpecifier(property);
	// The replicant-id specifier: "id", then "property".
	BMessage specifier(B_ID_SPECIFIER);
	specifier.AddInt32("id", id);
	specifier.AddString("property", "Replicant");
	request.AddSpecifier(&specifier);
	return request;
}

BMessage create_replicant_request(const BMessage& archive, BPoint location)
{
	// The shelf takes a create request without specifiers as one for a replicant.
	BMessage request(B_CREATE_PROPERTY);
	request.AddMessage("data", &archive);
	request.AddPoint("location", location);
	return request;
}

} // namespace BPrivate
