#pragma once

#include <Messenger.h>
#include <OS.h>

class BMessage;

// Sends a copy of a message to a target at each interval, count times or,
// for a count of -1, until it is deleted. Nothing is sent once the
// destructor has returned.
class B_EXPORT BMessageRunner {
public:
	BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval, int32 count = -1);
	BMessageRunner(BMessenger target, const BMessage& message, bigtime_t interval, int32 count = -1);
	BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval, int32 count, BMessenger replyTo);
	BMessageRunner(BMessenger target, const BMessage& message, bigtime_t interval, int32 count, BMessenger replyTo);
	virtual ~BMessageRunner();

	status_t InitCheck() const;

	status_t SetInterval(bigtime_t interval);
	status_t SetCount(int32 count);
	// B_BAD_VALUE once the runner has sent its last message.
	status_t GetInfo(bigtime_t* interval, int32* count) const;

	// A runner that nobody deletes; it ends after count messages.
	static status_t StartSending(BMessenger target, const BMessage* message, bigtime_t interval, int32 count);
	static status_t StartSending(
		BMessenger target, const BMessage* message, bigtime_t interval, int32 count, BMessenger replyTo);

private:
	BMessageRunner(const BMessageRunner&) = delete;
	BMessageRunner& operator=(const BMessageRunner&) = delete;

	void _Start(BMessenger target, const BMessage* message, bigtime_t interval, int32 count, BMessenger replyTo);

	int32 fToken;
	status_t fInitStatus;

private:
	// Room for the virtual methods a later minor version adds, and for its members.
	virtual void _ReservedMessageRunner1();
	virtual void _ReservedMessageRunner2();
	virtual void _ReservedMessageRunner3();
	[[maybe_unused]] uint32 _reservedMessageRunner[4];
};
