#pragma once

#include <OS.h>

#include <string>

class BMessage;
class BMessenger;

namespace BPrivate {

// Messages between processes. Every looper of every team listens on its
// port, a Unix stream socket in the runtime folder named after its team and
// token (RuntimeFolder::PortPath); a message for a looper of another team is
// written there as one frame. BMessenger uses this for every target that is
// not in this team, so most code never calls it directly.
//
// Connections are made on first use and kept per port and per thread for
// reuse, so that what one thread sends to one port arrives in the order
// sent; a broken one is dropped and the send retried once on a fresh
// connection. The port must be a socket of this user's (checked on the name
// before each new connection, and on the listening peer by SO_PEERCRED),
// else nothing is sent.
//
// Replies: a request that waits for its reply gets it on the connection it
// was sent on. A message sent without waiting names a reply messenger (the
// reply handler, or the sender's application), and its replies travel as
// ordinary messages to that messenger's port.
//
// All of it is safe to call from any thread.
class Transport {
public:
	// Sends a copy of the message to a looper of another team and returns
	// once it is written, without waiting for it to be handled. A handler
	// token of B_PREFERRED_TOKEN addresses the looper's preferred handler,
	// B_NULL_TOKEN the looper itself. replyTo (may be invalid) is where the
	// receiver's replies go and what its ReturnAddress() tells.
	//
	// B_OK; B_BAD_PORT_ID when the team or its looper is gone (no port, or
	// the port refuses); B_TIMED_OUT when the port could not take the frame
	// within the time-out (B_INFINITE_TIMEOUT waits, but a peer that dies
	// still ends the wait); B_NOT_ALLOWED when the port belongs to another
	// user; B_BAD_VALUE for a message that cannot be flattened. A handler
	// token that is gone on the other side is found there: the message is
	// dropped.
	static status_t Send(team_id team, int32 looperToken, int32 handlerToken, const BMessage* message,
		const BMessenger& replyTo, bigtime_t timeout = B_INFINITE_TIMEOUT);

	// Sends a copy of the message and waits for the reply. deliveryTimeout
	// bounds the connect and the write, replyTimeout the wait for the reply
	// after that. B_OK with the reply in *reply (a B_NO_REPLY message when
	// the receiver let the request go unanswered); B_TIMED_OUT; B_BAD_PORT_ID
	// when the peer is gone or closes the connection before it replies;
	// B_BAD_HANDLER when the handler token is gone on the other side; the
	// errors of Send().
	static status_t SendRequest(team_id team, int32 looperToken, int32 handlerToken, const BMessage* message,
		BMessage* reply, bigtime_t deliveryTimeout = B_INFINITE_TIMEOUT, bigtime_t replyTimeout = B_INFINITE_TIMEOUT);

	// True while the process runs (and is not a zombie). Cheap: no socket.
	static bool IsTeamAlive(team_id team);
	// True while the team runs and the looper's port file exists.
	static bool IsPortAlive(team_id team, int32 looperToken);

	// Drops every cached connection, e.g. in a child after fork().
	static void CloseConnections();
};

} // namespace BPrivate
