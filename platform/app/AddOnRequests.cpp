#include "app/AddOnRequests.h"

#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>

#include "kernel/ImageList.h"

#include <dlfcn.h>
#include <vector>

namespace BPrivate {

status_t make_unload_add_on_request(const image_info& image, BMessage* request)
{
	if (request == NULL)
		return B_BAD_VALUE;
	request->MakeEmpty();
	request->what = B_UNLOAD_ADD_ON_REQUEST;
	status_t status = request->AddString("path", image.name);
	if (status == B_OK)
		status = request->AddInt64("device", int64(image.device));
	if (status == B_OK)
		status = request->AddInt64("node", int64(image.node));
	return status;
}

status_t send_unload_add_on_request(const BMessenger& application, const image_info& image, bigtime_t timeout)
{
	if (!application.IsValid())
		return B_BAD_TEAM_ID;
	BMessage request;
	status_t status = make_unload_add_on_request(image, &request);
	if (status != B_OK)
		return status;
	BMessage reply;
	status = application.SendMessage(&request, &reply, timeout, timeout);
	if (status != B_OK)
		return status;
	// An application that does not know the request has nothing it agreed
	// to unload.
	if (reply.what == B_MESSAGE_NOT_UNDERSTOOD || reply.what == B_NO_REPLY)
		return B_NOT_ALLOWED;
	int32 error;
	if (reply.FindInt32("error", &error) != B_OK)
		return B_BAD_REPLY;
	return error;
}

status_t unload_add_on_for_request(const BMessage* request)
{
	int64 device;
	int64 node;
	if (request == NULL || request->what != B_UNLOAD_ADD_ON_REQUEST || request->FindInt64("device", &device) != B_OK ||
		request->FindInt64("node", &node) != B_OK)
		return B_BAD_VALUE;

	ImageList& list = ImageList::Default();
	image_id image = list.FindAddOn(dev_t(device), ino_t(node));
	if (image < 0) {
		// Tell a library or the executable from a file that is not here.
		std::vector<image_info> images;
		if (list.ReadTeam(B_CURRENT_TEAM, &images) == B_OK) {
			for (const image_info& info : images) {
				if (info.device == dev_t(device) && info.node == ino_t(node))
					return B_NOT_ALLOWED;
			}
		}
		return B_BAD_IMAGE_ID;
	}

	void* handle = NULL;
	status_t status = list.RemoveAddOn(image, true, &handle);
	if (status != B_OK)
		return status;
	return dlclose(handle) == 0 ? B_OK : B_ERROR;
}

bool handle_add_on_request(BMessage* message)
{
	if (message == NULL || message->what != B_UNLOAD_ADD_ON_REQUEST)
		return false;
	BMessage reply(B_REPLY);
	reply.AddInt32("error", unload_add_on_for_request(message));
	message->SendReply(&reply);
	return true;
}

status_t unload_remote_add_on(image_id image, bigtime_t timeout)
{
	image_info info;
	status_t status = ImageList::Default().GetInfo(image, &info);
	if (status != B_OK)
		return status;
	ImageKey key;
	if (!ImageList::Default().FindKey(image, &key))
		return B_BAD_IMAGE_ID;
	BMessenger application(NULL, key.team, &status);
	if (status != B_OK)
		return status;
	return send_unload_add_on_request(application, info, timeout);
}

// Here and not beside load_add_on in the kernel kit: another team's image is
// unloaded by asking that team, in a message.
status_t unload_add_on(image_id image, bigtime_t timeout)
{
	if (image <= 0)
		return B_BAD_IMAGE_ID;
	ImageList& list = ImageList::Default();
	// An add-on this team loaded is unloaded here, also in a child that
	// inherited it through fork.
	void* handle = NULL;
	status_t status = list.RemoveAddOn(image, false, &handle);
	if (status == B_OK)
		return dlclose(handle) == 0 ? B_OK : B_ERROR;

	ImageKey key;
	if (!list.FindKey(image, &key) || key.team == ImageList::CurrentTeam())
		return B_BAD_IMAGE_ID;
	return unload_remote_add_on(image, timeout);
}

} // namespace BPrivate

status_t unload_add_on(image_id image)
{
	return BPrivate::unload_add_on(image, BPrivate::kUnloadRequestTimeout);
}
