#pragma once

// A looper in a forked team of its own, for the benchmarks between teams:
// forked before this process starts any thread of the platform.

#include <Handler.h>
#include <Looper.h>
#include <Messenger.h>

#include "app/MessengerPrivate.h"
#include "ipc/Transport.h"

#include "RawPingPong.h"

#include <sys/types.h>
#include <unistd.h>

namespace bench {

// Forks a team whose one looper runs the handler make() gives there, once
// its port listens; the child's id, or -1, with the handler's address in
// *target.
template <typename Make>
pid_t fork_looper(const char* name, Make make, BMessenger* target)
{
	int pipeFDs[2];
	if (pipe(pipeFDs) != 0)
		return -1;
	pid_t pid = fork();
	if (pid == 0) {
		close(pipeFDs[0]);
		BLooper* looper = new BLooper(name);
		BHandler* handler = make();
		looper->AddHandler(handler);
		BMessenger messenger(handler);
		looper->Run();
		using BPrivate::MessengerAccess;
		while (!BPrivate::Transport::IsPortAlive(current_team(), MessengerAccess::LooperToken(messenger)))
			snooze(1000);
		int32 address[3] = {
			messenger.Team(), MessengerAccess::LooperToken(messenger), MessengerAccess::HandlerToken(messenger)};
		if (!write_all(pipeFDs[1], reinterpret_cast<char*>(address), sizeof(address)))
			_exit(1);
		while (true)
			pause();
	}
	close(pipeFDs[1]);
	int32 address[3];
	bool read = pid > 0 && read_all(pipeFDs[0], reinterpret_cast<char*>(address), sizeof(address));
	close(pipeFDs[0]);
	if (!read)
		return -1;
	BPrivate::MessengerAccess::Set(target, address[0], address[1], address[2]);
	return pid;
}

} // namespace bench
