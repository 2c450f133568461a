/*
 * Builds scripting requests for shelves, sends them and turns the replies into values or statuses.
 * Single requests go through _Send and names through SendAll. Both are bounded by fDeadline there,
 * so SetDeadline has to come first: with the initial 0, _Send returns B_TIMED_OUT without sending.
 * A caller using SendAll directly gives its own time limit instead.
 */
#include "ShelfScriptingClient.h"

#include <AppDefs.h>
#include <Errors.h>

#include "app/MessageTransport.h"
#include "interface/ShelfRequests.h"

namespace {

// A reply to a refresh's request larger than this is refused unread.
constexpr size_t kMaxReplySize = 64 * 1024;

// The status of a reply's "error", or of looking for it.
status_t reply_error(const BMessage& reply)
{
	int32 error;
	status_t status = reply.FindInt32("error", &error);
	// A reply without an "error" field counts as failed; B_OK needs the field to be present and to
	// hold B_OK.
	return status != B_OK ? status : error;
}

} // namespace

status_t ShelfScriptingClient::_Send(const BMessenger& target, BMessage* request, BMessage* reply) const
{
	// The deadline is a point in time, so successive requests share it: with 500000 microseconds
	// left and 300000 spent on the first, the second gets at most 200000.
	bigtime_t left = fDeadline - system_time();
	// The reply's wait counts from the send, so delivery and reply together
	// take at most what is left.
	return left > 0 ? target.SendMessage(request, reply, left, left) : B_TIMED_OUT;
}

void ShelfScriptingClient::SendAll(const BMessenger& shelf, const std::vector<BMessage>& requests,
	std::vector<BMessage>* replies, std::vector<status_t>* statuses, bigtime_t until) const
{
	BPrivate::send_requests(shelf, requests, replies, statuses, until, kMaxReplySize);
}

status_t ShelfScriptingClient::NameStatus(status_t sent, const BMessage& reply)
{
	return sent != B_OK ? sent : reply_error(reply);
}

BMessenger ShelfScriptingClient::ShelfOf(const char* signature, const char* view, const char* window) const
{
	BMessage request = BPrivate::shelf_messenger_request(view, window);
	BMessage reply;
	BMessenger shelf;
	if (_Send(BMessenger(signature), &request, &reply) == B_OK)
		reply.FindMessenger("result", &shelf);
	return shelf;
}

int32 ShelfScriptingClient::ReplicantAt(const BMessenger& shelf, int32 index) const
{
	BMessage request = BPrivate::replicant_id_request(index);
	BMessage reply;
	status_t status = _Send(shelf, &request, &reply);
	if (status != B_OK)
		return status;
	int32 id;
	status = reply.FindInt32("result", &id);
	// Ids and errors share the return value, told apart by sign, as the error codes are negative.
	// The reply's "error" is not read: without a "result", the caller gets the status of looking
	// for it.
	return status == B_OK ? id : status;
}

status_t ShelfScriptingClient::ReplicantName(const BMessenger& shelf, int32 id, BMessage* reply) const
{
	std::vector<BMessage> requests(1, BPrivate::replicant_request(B_GET_PROPERTY, "Name", id));
	std::vector<BMessage> replies;
	std::vector<status_t> statuses;
	// A batch of one, so that the reply falls under kMaxReplySize, a limit _Send does not apply.
	SendAll(shelf, requests, &replies, &statuses, fDeadline);
	*reply = replies[0];
	return NameStatus(statuses[0], *reply);
}

status_t ShelfScriptingClient::DeleteReplicant(const BMessenger& shelf, int32 id) const
{
	BMessage request = BPrivate::replicant_request(B_DELETE_PROPERTY, NULL, id);
	BMessage reply;
	status_t status = _Send(shelf, &request, &reply);
	return status != B_OK ? status : reply_error(reply);
}

status_t ShelfScriptingClient::ReplicantArchive(const BMessenger& shelf, int32 id, BMessage* archive) const
{
	BMessage request = BPrivate::replicant_request(B_GET_PROPERTY, NULL, id);
	BMessage reply;
	status_t status = _Send(shelf, &request, &reply);
	if (status == B_OK)
		status = reply_error(reply);
	if (status != B_OK)
		return status;
	*archive = BMessage();
	// The status is dropped on purpose of the B_OK below: a missing "result" leaves the archive as
	// emptied above, with nothing of the caller's earlier contents.
	reply.FindMessage("result", archive);
	return B_OK;
}

status_t ShelfScriptingClient::CreateReplicant(const BMessenger& shelf, const BMessage& archive, BPoint location) const
{
	BMessage create = BPrivate::create_replicant_request(archive, location);
	BMessage reply;
	return _Send(shelf, &create, &reply);
}
