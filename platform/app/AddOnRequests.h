#pragma once

#include <image.h>

class BMessage;
class BMessenger;

namespace BPrivate {

// Asks a team to unload one of its add-ons. The image is named by its file
// (device and node as the team's mappings show them), since image ids are
// the asker's own. The answer is a B_REPLY with "error".
enum { B_UNLOAD_ADD_ON_REQUEST = '_UAO' };

// How long an unload waits for the other team to take the request, and
// again for its answer, unless the caller says otherwise.
constexpr bigtime_t kUnloadRequestTimeout = 1000000;

B_PRIVATE_EXPORT status_t make_unload_add_on_request(const image_info& image, BMessage* request);

// Sends the request to a team's application and returns its answer.
B_PRIVATE_EXPORT status_t send_unload_add_on_request(
	const BMessenger& application, const image_info& image, bigtime_t timeout = kUnloadRequestTimeout);

// The receiving side: unloads what the request names when this team loaded
// it as an add-on and no object instantiated from it is alive. B_BAD_VALUE
// for a malformed request, B_NOT_ALLOWED for an image that is not an add-on,
// B_BAD_IMAGE_ID for one that is not mapped here, B_BUSY while its objects
// live.
B_PRIVATE_EXPORT status_t unload_add_on_for_request(const BMessage* request);

// For the application's dispatch: answers the request and returns true, or
// returns false for any other message.
B_PRIVATE_EXPORT bool handle_add_on_request(BMessage* message);

// unload_add_on for an image of another team: finds that team's application
// and asks it. B_TIMED_OUT when it does not answer in time.
status_t unload_remote_add_on(image_id image, bigtime_t timeout);

} // namespace BPrivate
