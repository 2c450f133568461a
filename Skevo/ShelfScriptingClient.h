#pragma once

#include <Message.h>
#include <Messenger.h>
#include <Point.h>

#include <vector>

// The inspector's scripting client of shelves in other programs. Every
// request and its reply share what is left of the time the window gives the
// message it handles, so a target that stops answering holds the window for
// a bounded while, however many requests one message makes; a wait that
// expires counts as a failed send.
class ShelfScriptingClient {
public:
	ShelfScriptingClient() : fDeadline(0) {}

	// Until when the requests of the message being handled may wait.
	void SetDeadline(bigtime_t deadline) { fDeadline = deadline; }
	bigtime_t Deadline() const { return fDeadline; }

	// The messenger of the shelf of the view of that window (window 0 for
	// NULL) of the application; invalid when the request failed or its
	// reply held none.
	BMessenger ShelfOf(const char* signature, const char* view, const char* window) const;
	// The id of the replicant at the index, or a negative error.
	int32 ReplicantAt(const BMessenger& shelf, int32 index) const;
	// On B_OK the name is the "result" string of the reply.
	status_t ReplicantName(const BMessenger& shelf, int32 id, BMessage* reply) const;
	status_t DeleteReplicant(const BMessenger& shelf, int32 id) const;
	// The replicant's archive; an empty one when the reply holds none.
	status_t ReplicantArchive(const BMessenger& shelf, int32 id, BMessage* archive) const;
	// The status of the send; the reply is not looked at.
	status_t CreateReplicant(const BMessenger& shelf, const BMessage& archive, BPoint location) const;

	// Requests pipelined until then, without waiting for each reply before
	// the next: the replies answered by then, the rest B_TIMED_OUT, and
	// B_BAD_VALUE for a reply too large, refused unread.
	void SendAll(const BMessenger& shelf, const std::vector<BMessage>& requests, std::vector<BMessage>* replies,
		std::vector<status_t>* statuses, bigtime_t until) const;
	// A name request's outcome, as ReplicantName tells it.
	static status_t NameStatus(status_t sent, const BMessage& reply);

private:
	// Delivery and reply together take at most what is left.
	status_t _Send(const BMessenger& target, BMessage* request, BMessage* reply) const;

	bigtime_t fDeadline;
};
