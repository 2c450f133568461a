#pragma once

#include <Message.h>
#include <Messenger.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sys/types.h>

namespace BPrivate {

// The one thread of the team that sends the messages of every message
// runner. It starts with the first runner and ends at exit.
class TimerThread {
public:
	// NULL once the team is past static destruction.
	static TimerThread* Default();

	// A token for the new entry, or an error.
	int32 Add(
		const BMessenger& target, const BMessage& message, bigtime_t interval, int32 count, const BMessenger& replyTo);
	// Returns only once the entry can never send again.
	void Remove(int32 token);

	status_t SetInterval(int32 token, bigtime_t interval);
	status_t SetCount(int32 token, int32 count);
	status_t GetInfo(int32 token, bigtime_t* interval, int32* count) const;

	~TimerThread();

private:
	TimerThread();

	struct Entry {
		BMessenger target;
		BMessage message;
		BMessenger replyTo;
		bigtime_t interval;
		int32 count;
		bigtime_t next;
	};

	static void* _ThreadEntry(void* timer);
	void _Run();
	status_t _StartLocked();
	// Every change of an entry's next time goes through these.
	void _Schedule(int32 token, Entry& entry, bigtime_t next);
	void _Unschedule(int32 token, const Entry& entry);

	mutable std::mutex fLock;
	std::condition_variable fWakeUp;
	std::condition_variable fSent;
	std::map<int32, std::shared_ptr<Entry>> fEntries;
	// The entries by their next time: the thread finds what is due without
	// looking at every runner, however many there are.
	std::set<std::pair<bigtime_t, int32>> fSchedule;
	int32 fNextToken;
	int32 fSending;
	bool fStarted;
	bool fQuitting;
	bool fEnded;
	pid_t fTeam;
};

} // namespace BPrivate
