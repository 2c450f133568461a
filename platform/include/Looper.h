#pragma once

#include <Handler.h>
#include <List.h>
#include <MessageQueue.h>
#include <OS.h>

#include <atomic>
#include <functional>
#include <memory>

class BMessage;

namespace BPrivate {
class PollSet;
class Port;
struct LooperControl;
struct LooperAccess;
} // namespace BPrivate

#define B_LOOPER_PORT_DEFAULT_CAPACITY 200

// A handler with a thread, a queue and a recursive lock. The thread waits in
// one poll() over the queue and whatever else the platform gives the looper
// to watch, and dispatches each message with the lock held.
//
// A new looper is locked by the thread that made it; Run() unlocks it.
// Lock() on a looper that has quit fails instead of crashing, also through
// a pointer kept past its end.
class B_EXPORT BLooper : public BHandler {
public:
	BLooper(const char* name = NULL, int32 priority = B_NORMAL_PRIORITY,
		int32 portCapacity = B_LOOPER_PORT_DEFAULT_CAPACITY);
	BLooper(BMessage* archive);
	virtual ~BLooper();

	static BArchivable* Instantiate(BMessage* archive);
	virtual status_t Archive(BMessage* into, bool deep = true) const;

	// The forms without a handler address the looper itself; a NULL handler
	// addresses the preferred handler. The message is copied.
	status_t PostMessage(uint32 command);
	status_t PostMessage(BMessage* message);
	status_t PostMessage(uint32 command, BHandler* handler, BHandler* replyTo = NULL);
	status_t PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo = NULL);

	// The messages waiting for the loop.
	BMessageQueue* MessageQueue() const;

	virtual void DispatchMessage(BMessage* message, BHandler* handler);
	virtual void MessageReceived(BMessage* message);

	// The message being dispatched; once detached, the caller deletes it.
	BMessage* CurrentMessage() const { return fCurrentMessage; }
	BMessage* DetachCurrentMessage();
	bool IsMessageWaiting() const;

	void AddHandler(BHandler* handler);
	bool RemoveHandler(BHandler* handler);
	int32 CountHandlers() const;
	BHandler* HandlerAt(int32 index) const;
	int32 IndexOf(BHandler* handler) const;

	BHandler* PreferredHandler() const { return fPreferred; }
	void SetPreferredHandler(BHandler* handler);

	virtual thread_id Run();
	// From the looper's thread: ends the loop after the current message and
	// deletes the looper. From another thread, which must hold the lock:
	// posts the end to the loop and waits for the thread to end. A looper
	// that never ran is deleted at once.
	virtual void Quit();
	virtual bool QuitRequested();

	bool Lock();
	void Unlock();
	bool IsLocked() const;
	status_t LockWithTimeout(bigtime_t timeout);
	thread_id LockingThread() const;
	int32 CountLocks() const;
	int32 CountLockRequests() const;

	thread_id Thread() const;
	team_id Team() const;
	static BLooper* LooperForThread(thread_id thread);

	virtual BHandler* ResolveSpecifier(
		BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property);
	virtual status_t GetSupportedSuites(BMessage* data);

private:
	friend class BApplication;
	friend class BHandler;
	friend struct BPrivate::LooperAccess;

	BLooper(const BLooper&) = delete;
	BLooper& operator=(const BLooper&) = delete;

	void _InitLooper(const char* name);
	// Static, so that a call through a stale pointer reads nothing of it.
	static status_t _Post(const BLooper* looper, BMessage* message, BHandler* handler, BHandler* replyTo);
	int32 _LooperToken() const { return fToken; }

	static void* _ThreadEntry(void* looper);
	// Runs until the looper is told to end, and returns with the lock held.
	void _Loop();
	// Keeps the lock when the message ended the loop.
	void _DispatchOne(BMessage* message);
	BHandler* _TargetOf(BMessage* message);
	// Called with the lock held; deletes the looper.
	void _Destroy();

	// What the loop waits on beside its queue (app/PollSet.h), changed
	// only on the looper's thread or before it runs.
	status_t _AddPollSource(int fd, short events, std::function<void(short revents)> callback);
	status_t _RemovePollSource(int fd);
	status_t _AddPollTimer(bigtime_t when, std::function<void()> callback);
	bool _OnLoopThread() const;

	std::shared_ptr<BPrivate::LooperControl> fControl;
	std::unique_ptr<BMessageQueue> fQueueView;
	BList fHandlers;
	BHandler* fPreferred;
	BMessage* fCurrentMessage;
	std::unique_ptr<BPrivate::PollSet> fPoll;
	std::unique_ptr<BPrivate::Port> fPort;
	std::atomic<bool> fRunning;
	std::atomic<bool> fTerminating;

private:
	// Room for the virtual methods a later minor version adds, and for its members.
	virtual void _ReservedLooper1();
	virtual void _ReservedLooper2();
	virtual void _ReservedLooper3();
	[[maybe_unused]] uint32 _reservedLooper[4];
};
