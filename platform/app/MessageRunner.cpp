/*
 * Sends a message to a target again and again by registering it with the shared TimerThread, which
 * does the timing. A BMessageRunner keeps just the token it got from there and the status of its
 * start; later calls pass the token back to change or query the entry, and the destructor removes
 * it. StartSending registers an entry without an object, so its token is dropped.
 */
#include <MessageRunner.h>

#include <Message.h>

#include "app/TimerThread.h"

using BPrivate::TimerThread;

BMessageRunner::BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval, int32 count)
{
	_Start(target, message, interval, count, BMessenger());
}

BMessageRunner::BMessageRunner(BMessenger target, const BMessage& message, bigtime_t interval, int32 count)
{
	_Start(target, &message, interval, count, BMessenger());
}

BMessageRunner::BMessageRunner(
	BMessenger target, const BMessage* message, bigtime_t interval, int32 count, BMessenger replyTo)
{
	_Start(target, message, interval, count, replyTo);
}

BMessageRunner::BMessageRunner(
	BMessenger target, const BMessage& message, bigtime_t interval, int32 count, BMessenger replyTo)
{
	_Start(target, &message, interval, count, replyTo);
}

BMessageRunner::~BMessageRunner()
{
	TimerThread* timer = TimerThread::Default();
	// A start that failed left fToken at -1 and has nothing to remove.
	if (fToken >= 0 && timer != NULL)
		timer->Remove(fToken);
}

// The constructors all end here. Both members get failure values first, so each early return
// leaves the object in a defined state.
void BMessageRunner::_Start(
	BMessenger target, const BMessage* message, bigtime_t interval, int32 count, BMessenger replyTo)
{
	fToken = -1;
	fInitStatus = B_BAD_VALUE;
	TimerThread* timer = TimerThread::Default();
	if (message == NULL)
		return;
	if (timer == NULL) {
		fInitStatus = B_NO_INIT;
		return;
	}
	// One number carries both results: from 0 up it is a token, below 0 an error code, which
	// InitCheck then reports.
	int32 token = timer->Add(target, *message, interval, count, replyTo);
	if (token < 0) {
		fInitStatus = token;
		return;
	}
	fToken = token;
	fInitStatus = B_OK;
}

status_t BMessageRunner::InitCheck() const
{
	return fInitStatus;
}

status_t BMessageRunner::SetInterval(bigtime_t interval)
{
	// The start's own error goes before B_NO_INIT, and fToken is not used unless the start
	// succeeded. SetCount and GetInfo follow the same order.
	TimerThread* timer = TimerThread::Default();
	if (fInitStatus != B_OK)
		return fInitStatus;
	return timer != NULL ? timer->SetInterval(fToken, interval) : B_NO_INIT;
}

status_t BMessageRunner::SetCount(int32 count)
{
	TimerThread* timer = TimerThread::Default();
	if (fInitStatus != B_OK)
		return fInitStatus;
	return timer != NULL ? timer->SetCount(fToken, count) : B_NO_INIT;
}

status_t BMessageRunner::GetInfo(bigtime_t* interval, int32* count) const
{
	TimerThread* timer = TimerThread::Default();
	if (fInitStatus != B_OK)
		return fInitStatus;
	return timer != NULL ? timer->GetInfo(fToken, interval, count) : B_NO_INIT;
}

status_t BMessageRunner::StartSending(BMessenger target, const BMessage* message, bigtime_t interval, int32 count)
{
	return StartSending(target, message, interval, count, BMessenger());
}

status_t BMessageRunner::StartSending(
	BMessenger target, const BMessage* message, bigtime_t interval, int32 count, BMessenger replyTo)
{
	// Nobody could ever stop a runner that sends for ever.
	if (message == NULL || count <= 0)
		return B_BAD_VALUE;
	TimerThread* timer = TimerThread::Default();
	if (timer == NULL)
		return B_NO_INIT;
	// With the token gone, the entry can end only by its count.
	int32 token = timer->Add(target, *message, interval, count, replyTo);
	return token < 0 ? token : B_OK;
}

// Room for a later minor version.
void BMessageRunner::_ReservedMessageRunner1()
{}
void BMessageRunner::_ReservedMessageRunner2()
{}
void BMessageRunner::_ReservedMessageRunner3()
{}
