#pragma once

#include <Messenger.h>

namespace BPrivate {

// The raw address of a messenger, for flattening and for the transport.
struct MessengerAccess {
	static void Set(BMessenger* messenger, team_id team, int32 looperToken, int32 handlerToken)
	{
		messenger->fTeam = team;
		messenger->fLooperToken = looperToken;
		messenger->fHandlerToken = handlerToken;
	}
	static int32 LooperToken(const BMessenger& messenger) { return messenger.fLooperToken; }
	static int32 HandlerToken(const BMessenger& messenger) { return messenger.fHandlerToken; }
};

} // namespace BPrivate
