#pragma once

#include <Message.h>
#include <OS.h>

class BHandler;
class BLooper;

namespace BPrivate {
struct MessengerAccess;
}

// Addresses a handler, or a looper's preferred handler, in this team or in
// another. It flattens to (team, looper token, handler token), so it can
// travel inside a message and still address the same target.
class B_EXPORT BMessenger {
public:
	BMessenger();
	BMessenger(const char* signature, team_id team = -1, status_t* result = NULL);
	BMessenger(const BHandler* handler, const BLooper* looper = NULL, status_t* result = NULL);
	BMessenger(const BMessenger& other);
	~BMessenger();

	BMessenger& operator=(const BMessenger& other);
	bool operator==(const BMessenger& other) const;
	bool operator!=(const BMessenger& other) const { return !(*this == other); }
	bool operator<(const BMessenger& other) const;

	bool IsTargetLocal() const;
	BHandler* Target(BLooper** looper) const;
	bool LockTarget() const;
	status_t LockTargetWithTimeout(bigtime_t timeout) const;

	// To another team: a port that holds its capacity takes nothing, and
	// the send waits for room up to its time-out; then B_TIMED_OUT, or
	// B_WOULD_BLOCK for a time-out of 0, and nothing was sent.
	status_t SendMessage(uint32 command, BHandler* replyTo = NULL) const;
	status_t SendMessage(BMessage* message, BHandler* replyTo = NULL, bigtime_t timeout = B_INFINITE_TIMEOUT) const;
	status_t SendMessage(BMessage* message, BMessenger replyTo, bigtime_t timeout = B_INFINITE_TIMEOUT) const;
	status_t SendMessage(uint32 command, BMessage* reply) const;
	// Waits for the reply until replyTimeout after the call, delivery
	// included: with both time-outs alike the whole request takes at most
	// that long. A reply from another team longer than
	// B_MESSAGE_MAX_FLATTENED_SIZE is refused unread: B_BAD_VALUE.
	status_t SendMessage(BMessage* message, BMessage* reply, bigtime_t deliveryTimeout = B_INFINITE_TIMEOUT,
		bigtime_t replyTimeout = B_INFINITE_TIMEOUT) const;

	status_t SetTo(const char* signature, team_id team = -1);
	status_t SetTo(const BHandler* handler, const BLooper* looper = NULL);

	bool IsValid() const;
	team_id Team() const { return fTeam; }

private:
	friend struct BPrivate::MessengerAccess;

	team_id fTeam;
	int32 fLooperToken;
	int32 fHandlerToken;
};
