// A team for the transport tests. It runs two loopers and prints one line,
// "<team> <looper> <handler> <other looper>", once both listen, then waits
// to be killed. What the first looper's handler does is told by each
// message's code.

#include <AppDefs.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>

#include "app/MessengerPrivate.h"
#include "ipc/Transport.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>
#include <unistd.h>

using BPrivate::MessengerAccess;

namespace {

enum {
	MSG_ECHO = 'ECHO',
	MSG_SLOW = 'SLOW',
	MSG_NO_REPLY = 'NORE',
	MSG_DIE = 'KILL',
	MSG_BLOCK = 'BLCK',
	MSG_CALL = 'CALL',
	MSG_SEQUENCE = 'SEQN',
	MSG_SEQUENCE_REPORT = 'SEQR',
	MSG_HOLD = 'HOLD',
	MSG_RELEASE = 'RELS',
};

class PeerHandler : public BHandler {
public:
	PeerHandler(const char* name) : BHandler(name) {}

	void MessageReceived(BMessage* message) override
	{
		switch (message->what) {
			case MSG_ECHO: {
				BMessage reply(*message);
				reply.what = 'ECHD';
				reply.AddBool("remote", message->IsSourceRemote());
				reply.AddBool("waiting", message->IsSourceWaiting());
				reply.AddInt32("return team", message->ReturnAddress().Team());
				reply.AddString("handler", Name());
				message->SendReply(&reply);
				break;
			}
			case MSG_SLOW:
				snooze(bigtime_t(message->GetInt32("delay", 0)) * 1000);
				message->SendReply('SLWD');
				break;
			case MSG_NO_REPLY:
				break;
			case MSG_DIE:
				raise(SIGKILL);
				break;
			case MSG_BLOCK:
				snooze(60000000);
				break;
			case MSG_CALL: {
				// Calls back whoever the message names, and tells the result.
				BMessenger target;
				message->FindMessenger("target", &target);
				BMessage call('HELO');
				call.AddInt32("team", current_team());
				BMessage answer;
				status_t status = target.SendMessage(&call, &answer, 2000000, 5000000);
				BMessage reply('CALD');
				reply.AddInt32("status", status);
				reply.AddInt32("answer", int32(answer.what));
				message->SendReply(&reply);
				break;
			}
			case MSG_SEQUENCE: {
				// Numbered by their sender, from 0 on for each "stream".
				int32 stream = message->GetInt32("stream", 0);
				int32 number = message->GetInt32("n", -1);
				// What handling it costs, for a receiver slower than its senders.
				snooze(message->GetInt32("work", 0));
				int32& next = fNext[stream];
				if (number != next)
					fOutOfOrder++;
				next = std::max(next, number) + 1;
				fReceived++;
				break;
			}
			case MSG_SEQUENCE_REPORT: {
				BMessage reply('SEQD');
				reply.AddInt32("received", fReceived);
				reply.AddInt32("out of order", fOutOfOrder);
				message->SendReply(&reply);
				// Asked with "keep", while what was sent may still come.
				if (message->GetBool("keep", false))
					break;
				fNext.clear();
				fReceived = 0;
				fOutOfOrder = 0;
				break;
			}
			case MSG_HOLD:
				// Answered only at the next MSG_RELEASE: a request in flight.
				delete fHeld;
				fHeld = Looper()->DetachCurrentMessage();
				break;
			case MSG_RELEASE:
				if (fHeld != NULL)
					fHeld->SendReply('HELD');
				delete fHeld;
				fHeld = NULL;
				message->SendReply('RELD');
				break;
			default:
				BHandler::MessageReceived(message);
		}
	}

private:
	std::map<int32, int32> fNext;
	int32 fReceived = 0;
	int32 fOutOfOrder = 0;
	BMessage* fHeld = NULL;
};

bool wait_for_port(const BMessenger& messenger)
{
	// 500 tries, 10 ms apart: gives up after about 5 s.
	for (int i = 0; i < 500; i++) {
		if (BPrivate::Transport::IsPortAlive(current_team(), MessengerAccess::LooperToken(messenger)))
			return true;
		snooze(10000);
	}
	return false;
}

} // namespace

int main()
{
	BLooper* looper = new BLooper("peer");
	PeerHandler* handler = new PeerHandler("first");
	looper->AddHandler(handler);
	looper->SetPreferredHandler(handler);
	BMessenger handlerMessenger(handler);
	looper->Run();

	BLooper* other = new BLooper("other");
	PeerHandler* otherHandler = new PeerHandler("other");
	other->AddHandler(otherHandler);
	other->SetPreferredHandler(otherHandler);
	BMessenger otherMessenger(NULL, other);
	other->Run();

	if (!wait_for_port(handlerMessenger) || !wait_for_port(otherMessenger))
		return 1;
	printf("%d %d %d %d\n", int(current_team()), int(MessengerAccess::LooperToken(handlerMessenger)),
		int(MessengerAccess::HandlerToken(handlerMessenger)), int(MessengerAccess::LooperToken(otherMessenger)));
	// The process does not exit by itself, so a line left in a pipe's buffer would not reach the
	// reader.
	fflush(stdout);
	while (true)
		pause();
}
