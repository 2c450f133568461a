#include <Looper.h>

#include <AppDefs.h>
#include <Application.h>
#include <Message.h>
#include <Messenger.h>

#include "app/LocalReplyPath.h"
#include "app/LooperList.h"
#include "app/MessagePrivate.h"
#include "app/PollSet.h"
#include "app/Port.h"
#include "app/Scripting.h"
#include "app/TokenSpace.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <pthread.h>

using BPrivate::LocalReplyPath;
using BPrivate::LooperControl;
using BPrivate::LooperList;
using BPrivate::MessageAccess;
using BPrivate::TokenSpace;

namespace {

// Messages dispatched before the loop looks at its other descriptors again,
// so a flood of posts cannot starve them.
constexpr int kDispatchBatch = 64;

// What Run() and the new thread share until the thread has told its id.
struct ThreadStart {
	BLooper* looper;
	std::mutex lock;
	std::condition_variable started;
	// Stays -1 until the new thread has stored its id; Run() waits for a value of 0 or more.
	thread_id thread = -1;
};

// Lock(), IsLocked() and PostMessage() may be called through a pointer kept
// past the looper's end: they find the looper in the table by its address
// and never touch the object, not even through a call of another member.
status_t lock_looper(const BLooper* looper, bigtime_t timeout)
{
	// The shared pointer keeps the lock alive while this thread waits for it, even if the looper
	// is deleted meanwhile. Lock() then fails instead of succeeding on a dead looper.
	std::shared_ptr<LooperControl> control = LooperList::Default().Find(looper);
	if (control == NULL)
		return B_BAD_VALUE;
	return control->Lock(timeout);
}

} // namespace

BLooper::BLooper(const char* name, int32, int32 portCapacity) : BHandler(name)
{
	_InitLooper(name);
	if (portCapacity > 0)
		fControl->portCapacity = portCapacity;
}

BLooper::BLooper(BMessage* archive) : BHandler(archive)
{
	_InitLooper(Name());
}

void BLooper::_InitLooper(const char* name)
{
	fControl = std::make_shared<LooperControl>(name != NULL ? name : "some looper");
	fQueueView.reset(new BMessageQueue(&fControl->queue));
	fPreferred = NULL;
	fCurrentMessage = NULL;
	fPoll.reset(new BPrivate::PollSet);
	fRunning = false;
	fTerminating = false;

	_SetLooper(this, fToken);
	fHandlers.AddItem(this);
	// Whoever makes a looper holds its lock until Run(), so it can be set up
	// before any message is dispatched.
	fControl->lock.Lock();
	LooperList::Default().Add(fToken, this, fControl);
}

BLooper::~BLooper()
{
	std::shared_ptr<LooperControl> control = fControl;
	thread_id self = find_thread(NULL);
	// Coming from _Destroy() the thread holds the lock already; a direct delete from a thread that
	// does not hold it has to take it here.
	if (control->lock.LockingThread() != self)
		control->lock.Lock();
	// Deleted directly rather than through Quit(): leave the table now.
	if (!control->dead) {
		control->dead = true;
		LooperList::Default().Remove(fToken);
	}
	// A post may have found the control before the looper left the table. With the queue closed,
	// its Push() fails and the sender gets an error.
	control->queue.Close();
	delete fCurrentMessage;
	fCurrentMessage = NULL;

	// Handlers are let go, not deleted: the looper does not own them. Their next handler is
	// cleared only where it pointed to this looper, so a chain set up otherwise stays.
	for (int32 i = fHandlers.CountItems() - 1; i >= 0; i--) {
		BHandler* handler = static_cast<BHandler*>(fHandlers.ItemAt(i));
		if (handler == this)
			continue;
		handler->_SetLooper(NULL, BPrivate::B_NULL_TOKEN);
		if (handler->fNextHandler == this)
			handler->fNextHandler = NULL;
	}
	fHandlers.MakeEmpty();

	// Whoever waits for the lock wakes, sees the looper gone and fails.
	while (control->lock.LockingThread() == self)
		control->lock.Unlock();
}

BArchivable* BLooper::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "BLooper"))
		return NULL;
	return new BLooper(archive);
}

status_t BLooper::Archive(BMessage* into, bool deep) const
{
	return BHandler::Archive(into, deep);
}

status_t BLooper::PostMessage(uint32 command)
{
	BMessage message(command);
	return _Post(this, &message, this, NULL);
}

status_t BLooper::PostMessage(BMessage* message)
{
	return _Post(this, message, this, NULL);
}

status_t BLooper::PostMessage(uint32 command, BHandler* handler, BHandler* replyTo)
{
	BMessage message(command);
	return _Post(this, &message, handler, replyTo);
}

status_t BLooper::PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo)
{
	return _Post(this, message, handler, replyTo);
}

// All PostMessage() versions end here. It is static and uses the looper only as an address to look
// up, which keeps a call through a stale pointer from reading freed memory. A handler must be
// registered and belong to that looper's token: unknown gives B_BAD_HANDLER, another looper's
// gives B_BAD_VALUE.
status_t BLooper::_Post(const BLooper* looper, BMessage* message, BHandler* handler, BHandler* replyTo)
{
	if (message == NULL)
		return B_BAD_VALUE;
	int32 looperToken;
	if (LooperList::Default().Find(looper, &looperToken) == NULL)
		return B_BAD_PORT_ID;

	// Without a handler the choice is left open until dispatch, when _TargetOf() reads the
	// preferred handler of that moment. The versions that take no handler argument pass the looper
	// itself and so do not come this way.
	int32 handlerToken = BPrivate::B_PREFERRED_TOKEN;
	if (handler != NULL) {
		int32 handlerLooper;
		if (!TokenSpace::Default().Find(handler, &handlerToken, &handlerLooper))
			return B_BAD_HANDLER;
		if (handlerLooper != looperToken)
			return B_BAD_VALUE;
	}

	// With no reply handler named, answers go to the application.
	BMessenger replyMessenger;
	if (replyTo != NULL)
		replyMessenger = BMessenger(replyTo);
	else
		replyMessenger = be_app_messenger;
	return LooperList::Default().Post(looperToken, handlerToken, message, LocalReplyPath::For(replyMessenger));
}

void BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message == NULL || handler == NULL)
		return;
	// Only a quit request aimed at the looper itself is treated here; the same code sent to
	// another handler reaches its MessageReceived(). The answer goes out before Quit(), while the
	// message and the looper still exist.
	if (message->what == B_QUIT_REQUESTED && handler == this) {
		bool quit = QuitRequested();
		if (message->IsSourceWaiting()) {
			BMessage reply(B_REPLY);
			reply.AddBool("result", quit);
			message->SendReply(&reply);
		}
		if (quit)
			Quit();
		return;
	}
	handler->MessageReceived(message);
}

void BLooper::MessageReceived(BMessage* message)
{
	BHandler::MessageReceived(message);
}

BMessage* BLooper::DetachCurrentMessage()
{
	// From here on the caller owns the message. _DispatchOne() finds NULL in fCurrentMessage
	// afterwards and so deletes nothing.
	BMessage* message = fCurrentMessage;
	fCurrentMessage = NULL;
	return message;
}

bool BLooper::IsMessageWaiting() const
{
	return fControl->queue.CountMessages() > 0;
}

void BLooper::AddHandler(BHandler* handler)
{
	// A handler that has a looper already is left where it is; it must be removed there first.
	if (handler == NULL || handler->fLooper != NULL)
		return;
	fHandlers.AddItem(handler);
	handler->_SetLooper(this, fToken);
	handler->SetNextHandler(this);
}

bool BLooper::RemoveHandler(BHandler* handler)
{
	if (handler == NULL || handler == this || handler->fLooper != this)
		return false;
	if (!fHandlers.RemoveItem(handler))
		return false;
	handler->_SetLooper(NULL, BPrivate::B_NULL_TOKEN);
	if (handler->fNextHandler == this)
		handler->fNextHandler = NULL;
	// A removed handler must not stay preferred, or _TargetOf() would keep sending messages to it.
	if (fPreferred == handler)
		fPreferred = NULL;
	return true;
}

int32 BLooper::CountHandlers() const
{
	return fHandlers.CountItems();
}

BHandler* BLooper::HandlerAt(int32 index) const
{
	return static_cast<BHandler*>(fHandlers.ItemAt(index));
}

int32 BLooper::IndexOf(BHandler* handler) const
{
	return fHandlers.IndexOf(handler);
}

void BLooper::SetPreferredHandler(BHandler* handler)
{
	// A handler of another looper is ignored. NULL is accepted and makes the looper itself the
	// preferred target again.
	if (handler != NULL && handler->fLooper != this)
		return;
	fPreferred = handler;
}

thread_id BLooper::Run()
{
	if (fRunning)
		return B_BAD_THREAD_STATE;
	// The constructor cannot return an error, so a queue that failed to set up is reported here.
	if (fControl->queue.InitCheck() != B_OK)
		return fControl->queue.InitCheck();

	fRunning = true;
	ThreadStart start;
	start.looper = this;

	pthread_attr_t attributes;
	pthread_attr_init(&attributes);
	// Detached: the thread deletes the looper and nobody joins it; Quit()
	// waits for the end through the looper's control.
	pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
	pthread_t thread;
	int error = pthread_create(&thread, &attributes, _ThreadEntry, &start);
	pthread_attr_destroy(&attributes);
	if (error != 0) {
		fRunning = false;
		return B_NO_MORE_THREADS;
	}

	thread_id id;
	{
		// The start record lies on this stack, so Run() may not return before the thread has
		// finished with it. The predicate also covers a thread that was quicker than this wait.
		std::unique_lock<std::mutex> guard(start.lock);
		start.started.wait(guard, [&start] { return start.thread >= 0; });
		id = start.thread;
	}
	// Gives up the hold taken in _InitLooper(), which lets the new thread dispatch. Only one level
	// is released: further locks of the caller stay in force.
	if (fControl->lock.LockingThread() == find_thread(NULL))
		fControl->lock.Unlock();
	// With the lock free the looper may already have quit and deleted itself, so the id comes from
	// the local copy and no member is read.
	return id;
}

void* BLooper::_ThreadEntry(void* data)
{
	ThreadStart* start = static_cast<ThreadStart*>(data);
	BLooper* looper = start->looper;
	std::shared_ptr<LooperControl> control = looper->fControl;

	// Linux takes thread names of at most 15 characters and a NUL and refuses longer ones, so a
	// name of 20 characters is cut to its first 15.
	char name[16];
	strncpy(name, looper->Name() != NULL ? looper->Name() : "looper", sizeof(name) - 1);
	name[sizeof(name) - 1] = '\0';
	pthread_setname_np(pthread_self(), name);

	{
		std::lock_guard<std::mutex> guard(start->lock);
		// Stored before Run() is woken, so Thread() and the checks against the looper's thread
		// work as soon as Run() returns.
		control->thread = find_thread(NULL);
		start->thread = control->thread;
		start->started.notify_one();
	}
	// Run() may return, and its start record die, from here on.

	looper->_Loop();
	looper->_Destroy();
	return NULL;
}

void BLooper::_Loop()
{
	BPrivate::MessageQueue& queue = fControl->queue;
	// Each callback with the lock held; one that ends the loop keeps it.
	auto call = [this](const std::function<void()>& callback) {
		fControl->lock.Lock();
		callback();
		if (fTerminating)
			return false;
		fControl->lock.Unlock();
		return true;
	};
	// Other teams reach the looper only while its loop runs (an application
	// opens its port earlier, before it registers).
	if (fPort == NULL)
		fPort = BPrivate::Port::Open(this);
	if (fControl->onStart) {
		fControl->lock.Lock();
		std::function<void()> onStart = std::move(fControl->onStart);
		fControl->onStart = nullptr;
		onStart();
		fControl->lock.Unlock();
	}

	while (!fTerminating) {
		int dispatched = 0;
		while (!fTerminating && dispatched < kDispatchBatch) {
			BMessage* message = queue.Pop();
			if (message == NULL)
				break;
			_DispatchOne(message);
			dispatched++;
		}
		if (fTerminating)
			break;

		if (fControl->beforeWait) {
			fControl->lock.Lock();
			fControl->beforeWait();
			fControl->lock.Unlock();
			if (fTerminating)
				break;
		}
		// Connections that waited for room take their turn first.
		if (fPort != NULL && fPort->HasWaiting()) {
			fControl->lock.Lock();
			fPort->TakeWaiting();
			fControl->lock.Unlock();
		}
		// What the port queued from here wakes no descriptor.
		bool wait = dispatched < kDispatchBatch && queue.CountMessages() == 0;
		bool queueWoke = false;
		int ready = fPoll->Wait(queue.EventFD(), wait, &queueWoke);
		if (ready < 0) {
			if (errno == EINTR || errno == EAGAIN)
				continue;
			break;
		}
		if (queueWoke)
			queue.ClearSignal();
		fPoll->Dispatch(call);
	}

	// Told to end, the loop still holds the lock from that message on, so
	// nobody can lock the looper between its end and its deletion. It can
	// only be free here when poll() itself failed.
	fTerminating = true;
	if (fControl->lock.LockingThread() != find_thread(NULL))
		fControl->lock.Lock();
	fPort.reset();
}

// Takes ownership of the message. The lock is taken for each message and released after it, except
// when the loop is to end: then it stays held until the destructor gives it up.
void BLooper::_DispatchOne(BMessage* message)
{
	LooperControl& control = *fControl;
	control.lock.Lock();
	// The code alone does not end the loop; the target must be the internal token too, which
	// Quit() sets when it posts.
	if (message->what == B_QUIT_LOOP_MESSAGE && MessageAccess::Target(message) == BPrivate::B_QUIT_LOOP_TOKEN) {
		fTerminating = true;
		delete message;
		return;
	}

	BHandler* handler = _TargetOf(message);
	if (handler != NULL) {
		MessageAccess::SetDelivered(message, true);
		fCurrentMessage = message;
		// A property request first walks its specifiers to its handler.
		handler = BPrivate::resolve_scripting_target(this, message, handler);
		if (handler != NULL)
			DispatchMessage(message, handler);
		// Read again because the handler may have called DetachCurrentMessage(). The pointer is
		// then NULL and the delete below does nothing.
		message = fCurrentMessage;
		fCurrentMessage = NULL;
	}
	// A message nobody takes is dropped; a waiting sender learns B_NO_REPLY.
	delete message;
	if (!fTerminating)
		control.lock.Unlock();
}

// Turns the stored token into a handler at dispatch time, not when the message was posted. A
// handler deleted or moved to another looper in between no longer matches, and NULL makes the
// caller drop the message.
BHandler* BLooper::_TargetOf(BMessage* message)
{
	int32 token = MessageAccess::Target(message);
	if (token == BPrivate::B_PREFERRED_TOKEN)
		return fPreferred != NULL ? fPreferred : this;
	if (token == BPrivate::B_NULL_TOKEN || token == fToken)
		return this;
	BHandler* handler;
	int32 looperToken;
	if (TokenSpace::Default().Find(token, &handler, &looperToken) && looperToken == fToken)
		return handler;
	return NULL;
}

// Must be called with the lock held. The local control outlives the object, so MarkEnded() can
// wake the waiters in Quit() once the destructor is through; signalled earlier, they could go on
// while it still runs.
void BLooper::_Destroy()
{
	std::shared_ptr<LooperControl> control = fControl;
	control->dead = true;
	LooperList::Default().Remove(fToken);
	delete this;
	control->MarkEnded();
}

// There are three cases: a looper that never ran is deleted right here, the looper's own thread
// only asks its loop to stop, and any other thread posts the end message and waits until the
// object is gone.
void BLooper::Quit()
{
	std::shared_ptr<LooperControl> control = fControl;
	thread_id self = find_thread(NULL);

	if (!fRunning) {
		if (control->lock.LockingThread() != self && control->Lock(B_INFINITE_TIMEOUT) != B_OK)
			return;
		_Destroy();
		return;
	}
	if (control->thread == self) {
		// Only a flag, since the loop and perhaps a handler are still on this thread's stack. The
		// deletion follows when they have returned to _ThreadEntry().
		fTerminating = true;
		return;
	}

	// The caller holds the lock; the loop needs it to end, so all of this
	// thread's holds are given up before waiting.
	int32 held = control->lock.LockingThread() == self ? control->lock.CountLocks() : 0;
	BMessage quit(B_QUIT_LOOP_MESSAGE);
	// Posted before the lock is released: afterwards the looper may vanish at any time, so only
	// the local control is touched from then on.
	LooperList::Default().Post(fToken, BPrivate::B_QUIT_LOOP_TOKEN, &quit, NULL);
	while (held-- > 0)
		control->lock.Unlock();
	control->WaitForEnd();
}

BMessageQueue* BLooper::MessageQueue() const
{
	return fQueueView.get();
}

bool BLooper::QuitRequested()
{
	return true;
}

bool BLooper::Lock()
{
	return lock_looper(this, B_INFINITE_TIMEOUT) == B_OK;
}

status_t BLooper::LockWithTimeout(bigtime_t timeout)
{
	return lock_looper(this, timeout);
}

void BLooper::Unlock()
{
	fControl->lock.Unlock();
}

bool BLooper::IsLocked() const
{
	std::shared_ptr<LooperControl> control = LooperList::Default().Find(this);
	return control != NULL && control->lock.LockingThread() == find_thread(NULL);
}

thread_id BLooper::LockingThread() const
{
	return fControl->lock.LockingThread();
}

int32 BLooper::CountLocks() const
{
	return fControl->lock.CountLocks();
}

int32 BLooper::CountLockRequests() const
{
	return fControl->lock.CountLockRequests();
}

thread_id BLooper::Thread() const
{
	return fControl->thread;
}

team_id BLooper::Team() const
{
	return current_team();
}

BLooper* BLooper::LooperForThread(thread_id thread)
{
	return LooperList::Default().LooperForThread(thread);
}

BHandler* BLooper::ResolveSpecifier(
	BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property)
{
	return BHandler::ResolveSpecifier(message, index, specifier, what, property);
}

status_t BLooper::GetSupportedSuites(BMessage* data)
{
	return BHandler::GetSupportedSuites(data);
}

bool BLooper::_OnLoopThread() const
{
	return !fRunning || fControl->thread == find_thread(NULL);
}

status_t BLooper::_AddPollSource(int fd, short events, std::function<void(short revents)> callback)
{
	return _OnLoopThread() ? fPoll->Add(fd, events, std::move(callback)) : B_NOT_ALLOWED;
}

status_t BLooper::_AddPollTimer(bigtime_t when, std::function<void()> callback)
{
	return _OnLoopThread() ? fPoll->AddTimer(when, std::move(callback)) : B_NOT_ALLOWED;
}

status_t BLooper::_RemovePollSource(int fd)
{
	return _OnLoopThread() ? fPoll->Remove(fd) : B_NOT_ALLOWED;
}

// Room for a later minor version.
void BLooper::_ReservedLooper1()
{}
void BLooper::_ReservedLooper2()
{}
void BLooper::_ReservedLooper3()
{}
