#pragma once

#include <OS.h>

#include <functional>
#include <string>
#include <vector>

namespace BPrivate {

// Frames between processes. Every looper of every team listens on its
// port, a Unix stream socket in the runtime folder named after its team and
// token (RuntimeFolder::PortPath); a frame for a looper of another team is
// written there whole. The application kit puts messages into frames
// (MessageTransport), so most code never calls this directly.
//
// Connections are made on first use and kept per port and per thread for
// reuse, so that what one thread sends to one port arrives in the order
// sent; a broken one is dropped and the send retried once on a fresh
// connection. The port must be a socket of this user's (checked on the name
// before each new connection, and on the listening peer by SO_PEERCRED),
// else nothing is sent.
//
// All of it is safe to call from any thread.
class B_PRIVATE_EXPORT Transport {
public:
	// Writes a whole frame (BuildFrame) to a looper's port and returns once
	// it is written, without waiting for it to be handled. B_OK;
	// B_BAD_PORT_ID when the team or its looper is gone (no port, or the
	// port refuses); B_TIMED_OUT when the port could not take the frame
	// within the time-out, as when it is full (B_INFINITE_TIMEOUT waits,
	// but a peer that dies still ends the wait), B_WOULD_BLOCK for a
	// time-out of 0; B_NOT_ALLOWED when the port belongs to another user.
	static status_t Send(
		team_id team, int32 looperToken, const std::vector<char>& frame, bigtime_t timeout = B_INFINITE_TIMEOUT);

	// Reads the body of a reply frame, which is valid only during the call.
	using ReplyReader = std::function<status_t(const char* body, size_t bodySize)>;

	// Writes a frame that waits for its reply on channel (a NextChannel())
	// and waits for that reply on the same connection: deliveryTimeout
	// bounds the connect and the write, replyTimeout the wait after that.
	// The reply's body goes to reader, whose status is returned. A bare
	// status in answer (the request was not delivered) is returned as it is,
	// B_ERROR for a bare B_OK. B_TIMED_OUT; B_BAD_PORT_ID when the peer is
	// gone or closes the connection before it replies; B_BAD_VALUE for a
	// reply longer than the largest message, refused from its header and
	// dropped unread with the connection; the errors of Send().
	static status_t SendRequest(team_id team, int32 looperToken, const std::vector<char>& frame, uint64 channel,
		bigtime_t deliveryTimeout, bigtime_t replyTimeout, const ReplyReader& reader);

	// Reads the reply to request index of SendRequests, or its bare status
	// (body NULL).
	using PipelineReader = std::function<void(size_t index, status_t status, const char* body, size_t bodySize)>;

	// Requests to one looper on one connection, written without waiting for
	// each reply: at most window of them unanswered at a time, so neither
	// side's buffers fill. Each request's frame waits on its channel. Every
	// reply that comes by the deadline goes to reader; a request the reader
	// never hears of went unanswered. A reply longer than maxReplyBody is
	// refused before its body is read: the reader gets B_BAD_VALUE for it,
	// and the connection is dropped with what was still on its way, as it is
	// at the deadline. For requests whose order after what follows does not
	// matter, such as reads.
	static void SendRequests(team_id team, int32 looperToken, const std::vector<std::vector<char>>& frames,
		const std::vector<uint64>& channels, bigtime_t deadline, size_t maxReplyBody, size_t window,
		const PipelineReader& reader);

	// A reply channel no other request of this team uses.
	static uint64 NextChannel();

	// True while the process runs (and is not a zombie). Cheap: no socket.
	static bool IsTeamAlive(team_id team);
	// True while the team runs and the looper's port file exists.
	static bool IsPortAlive(team_id team, int32 looperToken);

	// Drops every cached connection, e.g. in a child after fork().
	static void CloseConnections();
};

} // namespace BPrivate
