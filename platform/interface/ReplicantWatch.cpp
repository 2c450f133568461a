/*
 * Pins a crash or a hang on the replicant whose code was running. ReplicantScope records the
 * current replicant and an entry count in a slot of its thread, and two readers use it. The signal
 * handler reads the crashing thread's own slot, while a detached thread wakes periodically,
 * compares each listed slot with what it saw before and asks the user once one has stood still for
 * kHangTime. Start() installs both; RegisterThread() lists a slot, and the thread's end removes
 * it. The list is guarded by watch_lock(), the slot's current and entries are atomics.
 */
#include "interface/ReplicantWatch.h"

#include <Alert.h>
#include <AppDefs.h>
#include <Invoker.h>
#include <Message.h>
#include <Messenger.h>

#include "app/ReplicantLoader.h"
#include "interface/RunningReplicant.h"
#include "interface/SetAsideNotes.h"
#include "kernel/ImageList.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace BPrivate {

// The initial-exec model reads the pointer at a fixed offset from the thread pointer, without a
// call that might allocate, so the signal handler can read it too.
thread_local ThreadSlot* tThreadSlot __attribute__((tls_model("initial-exec"))) = NULL;

namespace {

constexpr bigtime_t kWatchPeriod = 250000;
// Room for the crash handler when the replicant's code overflowed the stack.
constexpr size_t kSignalStackSize = 64 * 1024;
const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kFatalSignalCount = sizeof(kFatalSignals) / sizeof(kFatalSignals[0]);
// Parallel to kFatalSignals: the same index holds the action that was in place before Start().
struct sigaction sPreviousActions[kFatalSignalCount];

// The values are the positions of the labels given to BAlert in _Watch(), so both must change
// together.
enum { kWaitButton = 0, kQuitButton = 1 };
// The process ends with it after "Set it aside and quit".
constexpr int kSetAsideStatus = 1;

// Never destroyed: threads may still end after the statics are gone.
std::mutex& watch_lock()
{
	static std::mutex* lock = new std::mutex;
	return *lock;
}

std::vector<ThreadSlot*>& slots()
{
	static std::vector<ThreadSlot*>* list = new std::vector<ThreadSlot*>;
	return *list;
}

// Unregisters the thread's slot when the thread ends.
struct SlotOwner {
	ThreadSlot* slot = NULL;

	~SlotOwner()
	{
		if (slot == NULL)
			return;
		{
			std::lock_guard<std::mutex> guard(watch_lock());
			std::vector<ThreadSlot*>& list = slots();
			// Unlisted under the lock before it is deleted, because the watch thread dereferences
			// each slot in the list while holding that lock.
			list.erase(std::remove(list.begin(), list.end(), slot), list.end());
		}
		tThreadSlot = NULL;
		if (slot->signalStack != NULL) {
			stack_t off = {};
			off.ss_flags = SS_DISABLE;
			// The alternate stack is switched off before it is freed; otherwise a later signal on
			// this thread would run on freed memory.
			sigaltstack(&off, NULL);
			free(slot->signalStack);
		}
		delete slot;
	}
};

// Kept apart from tThreadSlot because this one has a destructor; the plain pointer needs none and
// can be read from a signal handler.
thread_local SlotOwner tSlotOwner;

// Async-signal-safe: a note written with one call, then the process dies
// as it would have.
void on_fatal_signal(int signal, siginfo_t* info, void*)
{
	ThreadSlot* slot = tThreadSlot;
	RunningReplicant* replicant = slot != NULL ? slot->current.load(std::memory_order_relaxed) : NULL;
	if (replicant != NULL)
		replicant->NoteSetAside(signal);
	for (size_t i = 0; i < kFatalSignalCount; i++) {
		if (kFatalSignals[i] == signal)
			sigaction(signal, &sPreviousActions[i], NULL);
	}
	// A fault comes again when its instruction runs again on return; a
	// signal that was sent is sent again, and comes once this returns.
	if (info == NULL || info->si_code <= 0 || signal == SIGABRT)
		raise(signal);
}

std::string file_name(const std::string& path)
{
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string program_of(const RunningReplicant* replicant)
{
	std::string executable;
	if (!replicant->Signature().empty() &&
		ReplicantLoader::FindApplication(replicant->Signature().c_str(), &executable) == B_OK)
		return file_name(executable);
	return replicant->Signature().empty() ? std::string("an unknown program") : replicant->Signature();
}

// Where the alert's answer lands: the button's index, or -1 while none.
struct Answer {
	// Atomic because the alert's side stores it while the watch thread polls it.
	std::atomic<int32> which{-1};
};

class AnswerInvoker : public BInvoker {
public:
	explicit AnswerInvoker(std::shared_ptr<Answer> answer)
		: BInvoker(new BMessage('_wAn'), BMessenger()), fAnswer(answer)
	{}

	status_t Invoke(BMessage* message) override
	{
		// A missing message or "which" counts as Wait, so the process quits only on an explicit
		// answer of 1.
		fAnswer->which.store(message != NULL ? message->GetInt32("which", kWaitButton) : kWaitButton);
		return B_OK;
	}

private:
	std::shared_ptr<Answer> fAnswer;
};

// A question the watch asked about one thread.
struct Asking {
	BMessenger alert;
	std::shared_ptr<Answer> answer;
	// NULL means no question is open. Otherwise it is only compared with listed slots, not
	// dereferenced, since its thread may have ended meanwhile.
	ThreadSlot* slot;
	// Holds the reference that TryAcquire() took, until the question is settled.
	RunningReplicant* replicant;
	uint64 entries;
};

} // namespace

std::mutex& ReplicantWatch::Lock()
{
	return watch_lock();
}

void ReplicantWatch::Start()
{
	static std::once_flag started;
	std::call_once(started, [] {
		struct sigaction action = {};
		action.sa_sigaction = on_fatal_signal;
		action.sa_flags = SA_SIGINFO | SA_ONSTACK;
		sigemptyset(&action.sa_mask);
		for (size_t i = 0; i < kFatalSignalCount; i++)
			sigaction(kFatalSignals[i], &action, &sPreviousActions[i]);
		std::thread(_Watch).detach();
	});
}

ThreadSlot* ReplicantWatch::RegisterThread()
{
	if (tThreadSlot != NULL)
		return tThreadSlot;
	ThreadSlot* slot = new ThreadSlot;
	slot->thread = find_thread(NULL);
	// A thread without a stack of its own for signals gets one, so that a
	// replicant that overflowed the thread's stack is still noted.
	stack_t current = {};
	// Alternate stacks belong to a thread, not the process, so each registering thread is checked,
	// and one already set up by other code is kept.
	if (sigaltstack(NULL, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
		stack_t ours = {};
		ours.ss_sp = malloc(kSignalStackSize);
		ours.ss_size = kSignalStackSize;
		if (ours.ss_sp != NULL && sigaltstack(&ours, NULL) == 0)
			slot->signalStack = ours.ss_sp;
		else
			free(ours.ss_sp);
	}
	{
		std::lock_guard<std::mutex> guard(watch_lock());
		slots().push_back(slot);
	}
	// Touching tSlotOwner constructs it on this thread, which is what gets its destructor run when
	// the thread ends.
	tSlotOwner.slot = slot;
	tThreadSlot = slot;
	return slot;
}

void ReplicantWatch::_Watch()
{
	std::string host = file_name(own_executable());
	if (host.empty())
		host = "This program";
	Asking asking = {};
	for (;;) {
		snooze(kWatchPeriod);
		bigtime_t now = system_time();
		RunningReplicant* stuck = NULL;
		ThreadSlot* stuckSlot = NULL;
		uint64 stuckEntries = 0;
		// Stays false when the thread has ended and its slot is no longer listed, which closes the
		// question as well.
		bool stillStuck = false;
		{
			std::lock_guard<std::mutex> guard(watch_lock());
			for (ThreadSlot* slot : slots()) {
				RunningReplicant* replicant = slot->current.load(std::memory_order_acquire);
				uint64 entries = slot->entries.load(std::memory_order_relaxed);
				// The count catches a replicant left and entered again between two polls: current
				// looks unchanged, but entries has grown, so the clock restarts.
				if (replicant != slot->seenReplicant || entries != slot->seenEntries) {
					slot->seenReplicant = replicant;
					slot->seenEntries = entries;
					slot->since = now;
					continue;
				}
				if (asking.slot == slot) {
					stillStuck = replicant == asking.replicant && entries == asking.entries;
					continue;
				}
				// One question at a time. TryAcquire() comes last so that a reference is taken
				// only when all other conditions hold.
				if (replicant != NULL && asking.slot == NULL && stuck == NULL && now - slot->since >= kHangTime &&
					replicant->TryAcquire()) {
					stuck = replicant;
					stuckSlot = slot;
					stuckEntries = entries;
				}
			}
		}

		if (asking.slot != NULL) {
			int32 which = asking.answer->which.load();
			if (which == kQuitButton) {
				asking.replicant->NoteNotResponding();
				fprintf(stderr, "%s: the replicant %s did not answer; it is set aside, and %s quits\n", host.c_str(),
					asking.replicant->Name().c_str(), host.c_str());
				fflush(stderr);
				// Leaves without running exit handlers or static destructors, which could wait on
				// the stuck thread.
				_exit(kSetAsideStatus);
			}
			if (which >= 0 || !stillStuck) {
				// Answered again after another while, or no longer stuck.
				if (which < 0)
					asking.alert.SendMessage(B_QUIT_REQUESTED);
				{
					// Restarts the clock, so after Wait the same call is asked about again only
					// once another full kHangTime has passed.
					std::lock_guard<std::mutex> guard(watch_lock());
					for (ThreadSlot* slot : slots()) {
						if (slot == asking.slot)
							slot->since = now;
					}
				}
				asking.replicant->Release();
				asking = {};
			}
		}

		// Runs with the lock released, so threads can register or end while the alert is built. No
		// open question is overwritten, since stuck is set only when asking.slot was NULL.
		if (stuck != NULL) {
			std::string program = program_of(stuck);
			fprintf(stderr, "%s: the replicant %s of %s has not answered for %d seconds\n", host.c_str(),
				stuck->Name().c_str(), program.c_str(), int(kHangTime / 1000000));
			std::string text = "The replicant \u201c" + stuck->Name() + "\u201d of " + program +
				" has not answered for " + std::to_string(kHangTime / 1000000) +
				" seconds.\n\nYou can wait for it, or set it aside and quit " + host + ". When " + host +
				" starts again, the replicant stays aside until you choose \u201cTry again\u201d in its handle's menu.";
			BAlert* alert = new BAlert(
				host.c_str(), text.c_str(), "Wait", "Set it aside and quit", NULL, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
			std::shared_ptr<Answer> answer = std::make_shared<Answer>();
			// Taken before Go(), after which the alert may already be answered and gone.
			BMessenger messenger(alert);
			if (alert->Go(new AnswerInvoker(answer)) == B_OK)
				asking = {messenger, answer, stuckSlot, stuck, stuckEntries};
			else
				stuck->Release();
		}
	}
}

} // namespace BPrivate
