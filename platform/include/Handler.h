#pragma once

#include <Archivable.h>
#include <OS.h>

class BLooper;
class BMessage;

// Receives messages. A handler belongs to at most one looper; messengers
// address it by its token, which dies with it, so a message for a deleted
// handler fails or is dropped instead of reaching freed memory.
class B_EXPORT BHandler : public BArchivable {
public:
	BHandler(const char* name = NULL);
	BHandler(BMessage* archive);
	virtual ~BHandler();

	static BArchivable* Instantiate(BMessage* archive);
	virtual status_t Archive(BMessage* into, bool deep = true) const;

	// Passes the message to the next handler; at the end of the chain a
	// sender that waits is told B_MESSAGE_NOT_UNDERSTOOD.
	virtual void MessageReceived(BMessage* message);

	BLooper* Looper() const { return fLooper; }

	void SetName(const char* name);
	const char* Name() const { return fName; }

	virtual void SetNextHandler(BHandler* handler);
	BHandler* NextHandler() const { return fNextHandler; }

	// Lock the looper this handler belongs to, and fail when it belongs to
	// none, or to another one by the time the lock is held.
	bool LockLooper();
	status_t LockLooperWithTimeout(bigtime_t timeout);
	void UnlockLooper();

	virtual BHandler* ResolveSpecifier(
		BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property);
	virtual status_t GetSupportedSuites(BMessage* data);

private:
	friend class BLooper;

	BHandler(const BHandler&) = delete;
	BHandler& operator=(const BHandler&) = delete;

	void _Init(const char* name);
	void _SetLooper(BLooper* looper, int32 looperToken);

	int32 fToken;
	char* fName;
	BLooper* fLooper;
	BHandler* fNextHandler;

private:
	// Room for the virtual methods a later minor version adds, and for its members.
	virtual void _ReservedHandler1();
	virtual void _ReservedHandler2();
	virtual void _ReservedHandler3();
	[[maybe_unused]] uint32 _reservedHandler[4];
};
