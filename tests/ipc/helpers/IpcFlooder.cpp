// A peer that floods a looper of another team: "ipc_flooder TEAM LOOPER
// HANDLER STREAM COUNT SIZE TIMEOUT WORK" sends COUNT numbered messages of
// about SIZE bytes as fast as the port takes them, each asking the
// receiver to work WORK microseconds on it. A send that fails for a full
// port (B_TIMED_OUT, B_WOULD_BLOCK for a time-out of 0) is sent again, so
// the receiver must see exactly COUNT, in order. Prints, once done,
// "sent N timed-out T would-block W failed F".
//
// "ipc_flooder TEAM LOOPER HANDLER empty" sends empty messages ('NORE', no
// fields), each waiting as long as the port makes it, until it is killed.

#include <Errors.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>

#include "app/MessengerPrivate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
	if (argc == 5 && strcmp(argv[4], "empty") == 0) {
		BMessenger target;
		BPrivate::MessengerAccess::Set(&target, atoi(argv[1]), atoi(argv[2]), atoi(argv[3]));
		BMessage empty('NORE');
		while (target.SendMessage(&empty, BMessenger(), B_INFINITE_TIMEOUT) == B_OK) {
		}
		return 1;
	}
	if (argc != 9)
		return 2;
	BMessenger target;
	BPrivate::MessengerAccess::Set(&target, atoi(argv[1]), atoi(argv[2]), atoi(argv[3]));
	int32 stream = atoi(argv[4]);
	int32 count = atoi(argv[5]);
	std::string payload(size_t(atol(argv[6])), 'f');
	bigtime_t timeout = atoll(argv[7]);
	int32 work = atoi(argv[8]);

	int32 sent = 0;
	int32 timedOut = 0;
	int32 wouldBlock = 0;
	int32 failed = 0;
	bigtime_t giveUp = system_time() + 120000000;
	while (sent < count && system_time() < giveUp) {
		BMessage message('SEQN');
		message.AddInt32("stream", stream);
		message.AddInt32("n", sent);
		message.AddInt32("work", work);
		message.AddData("payload", B_RAW_TYPE, payload.data(), ssize_t(payload.size()));
		status_t status = target.SendMessage(&message, BMessenger(), timeout);
		if (status == B_OK)
			sent++;
		else if (status == B_TIMED_OUT)
			timedOut++;
		else if (status == B_WOULD_BLOCK) {
			wouldBlock++;
			snooze(200);
		} else {
			failed++;
			break;
		}
	}
	printf("sent %d timed-out %d would-block %d failed %d\n", int(sent), int(timedOut), int(wouldBlock), int(failed));
	return 0;
}
