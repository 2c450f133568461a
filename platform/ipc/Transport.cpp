#include "ipc/Transport.h"

#include <Errors.h>

#include "ipc/Connection.h"
#include "ipc/ConnectionCache.h"
#include "ipc/Frame.h"
#include "ipc/RuntimeFolder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace BPrivate {

namespace {

std::atomic<uint64> sNextChannel{1};

// Writes a frame to a port on a cached connection, once more on a fresh one
// when a reused connection turns out broken: its peer may have closed it
// while it was idle. On B_OK the connection is handed over in *used.
status_t write_frame(
	const std::string& path, const std::vector<char>& frame, bigtime_t deadline, std::unique_ptr<Connection>* used)
{
	ConnectionCache& cache = ConnectionCache::Default();
	for (int attempt = 0; attempt < 2; attempt++) {
		std::unique_ptr<Connection> connection;
		bool reused = false;
		status_t status = cache.Acquire(path, deadline, &connection, &reused);
		if (status != B_OK)
			return status;
		status = connection->Write(frame.data(), frame.size(), deadline);
		if (status == B_OK) {
			*used = std::move(connection);
			return B_OK;
		}
		// A full port: the connection is kept when nothing of the frame
		// went out, so that what this thread sent before still comes first.
		if (status == B_TIMED_OUT)
			cache.Release(path, std::move(connection));
		if (status != B_BAD_PORT_ID || !reused)
			return status;
	}
	return B_BAD_PORT_ID;
}

// A time-out of 0 only tried: the port was full.
status_t delivery_status(status_t status, bigtime_t timeout)
{
	return status == B_TIMED_OUT && timeout == 0 ? status_t(B_WOULD_BLOCK) : status;
}

} // namespace

status_t Transport::Send(team_id team, int32 looperToken, const std::vector<char>& frame, bigtime_t timeout)
{
	if (team < 0 || looperToken < 0)
		return B_BAD_PORT_ID;
	std::string path = RuntimeFolder::PortPath(team, looperToken);
	std::unique_ptr<Connection> connection;
	status_t status = write_frame(path, frame, deadline_after(timeout), &connection);
	if (status == B_OK)
		ConnectionCache::Default().Release(path, std::move(connection));
	return delivery_status(status, timeout);
}

status_t Transport::SendRequest(team_id team, int32 looperToken, const std::vector<char>& frame, uint64 channel,
	bigtime_t deliveryTimeout, bigtime_t replyTimeout, const ReplyReader& reader)
{
	if (team < 0 || looperToken < 0)
		return B_BAD_PORT_ID;
	std::string path = RuntimeFolder::PortPath(team, looperToken);
	// The reply's wait counts from the send, delivery included, so a caller
	// bounds the whole request by one time.
	bigtime_t deadline = deadline_after(replyTimeout);
	std::unique_ptr<Connection> connection;
	status_t status = write_frame(path, frame, deadline_after(deliveryTimeout), &connection);
	if (status != B_OK)
		return delivery_status(status, deliveryTimeout);

	// The reply comes on this connection, which nobody else uses meanwhile.
	FrameReader* replies = connection->Replies();
	while (true) {
		FrameHeader answer;
		const char* body;
		size_t bodySize;
		status = connection->ReadFrame(replies, &answer, &body, &bodySize, deadline);
		if (status == B_BAD_DATA)
			return B_BAD_PORT_ID;
		// A connection that timed out may still get that reply later; it is
		// kept all the same, since this thread's next message must follow
		// on it, and the late reply is skipped then.
		if (status == B_TIMED_OUT) {
			replies->Trim();
			ConnectionCache::Default().Release(path, std::move(connection));
		}
		if (status != B_OK)
			return status;
		if ((answer.flags & B_FRAME_IS_REPLY) == 0 || answer.channel != channel)
			continue;
		if ((answer.flags & B_FRAME_STATUS_ONLY) != 0)
			status = answer.status != B_OK ? answer.status : B_ERROR;
		else
			status = reader(body, bodySize);
		replies->Trim();
		ConnectionCache::Default().Release(path, std::move(connection));
		return status;
	}
}

void Transport::SendRequests(team_id team, int32 looperToken, const std::vector<std::vector<char>>& frames,
	const std::vector<uint64>& channels, bigtime_t deadline, size_t maxReplyBody, size_t window,
	const PipelineReader& reader)
{
	if (team < 0 || looperToken < 0 || frames.empty() || frames.size() != channels.size())
		return;
	window = std::max<size_t>(window, 1);
	std::string path = RuntimeFolder::PortPath(team, looperToken);
	std::unique_ptr<Connection> connection;
	if (write_frame(path, frames[0], deadline, &connection) != B_OK)
		return;
	std::unordered_map<uint64, size_t> waiting = {{channels[0], 0}};
	size_t written = 1;
	std::vector<char> batch;
	FrameReader* replies = connection->Replies();
	while (!waiting.empty()) {
		// More requests go out together once half the window is answered.
		if (written < frames.size() && waiting.size() <= window / 2) {
			batch.clear();
			for (; written < frames.size() && waiting.size() < window; written++) {
				batch.insert(batch.end(), frames[written].begin(), frames[written].end());
				waiting.emplace(channels[written], written);
			}
			// A failed write closes the connection: what is on its way is lost.
			if (connection->Write(batch.data(), batch.size(), deadline) != B_OK)
				return;
		}
		FrameHeader answer;
		const char* body = NULL;
		size_t bodySize = 0;
		status_t status = connection->ReadFrame(replies, &answer, &body, &bodySize, deadline, maxReplyBody);
		if (status == B_BAD_VALUE) {
			// Too long to read: refused, and dropped with the connection and
			// whatever else was on its way.
			auto found = (answer.flags & B_FRAME_IS_REPLY) != 0 ? waiting.find(answer.channel) : waiting.end();
			if (found != waiting.end())
				reader(found->second, B_BAD_VALUE, NULL, 0);
			return;
		}
		// A connection that timed out is dropped with its late replies,
		// which may be as large as a reply can be: these are reads, and
		// nothing that follows depends on their order.
		if (status != B_OK)
			return;
		auto found = (answer.flags & B_FRAME_IS_REPLY) != 0 ? waiting.find(answer.channel) : waiting.end();
		if (found == waiting.end())
			continue;
		size_t index = found->second;
		waiting.erase(found);
		if ((answer.flags & B_FRAME_STATUS_ONLY) != 0)
			reader(index, answer.status != B_OK ? answer.status : B_ERROR, NULL, 0);
		else
			reader(index, B_OK, body, bodySize);
	}
	replies->Trim();
	ConnectionCache::Default().Release(path, std::move(connection));
}

uint64 Transport::NextChannel()
{
	return sNextChannel++;
}

bool Transport::IsTeamAlive(team_id team)
{
	if (team <= 0)
		return false;
	if (kill(team, 0) != 0 && errno != EPERM)
		return false;
	// A killed child stays a zombie until it is reaped, and a zombie
	// answers kill(); its state in /proc tells.
	char path[32];
	snprintf(path, sizeof(path), "/proc/%d/stat", int(team));
	FILE* file = fopen(path, "re");
	if (file == NULL)
		return errno != ENOENT;
	char buffer[512];
	size_t size = fread(buffer, 1, sizeof(buffer) - 1, file);
	fclose(file);
	buffer[size] = '\0';
	// The name in parentheses may hold anything; the state follows the last ')'.
	const char* end = strrchr(buffer, ')');
	if (end == NULL || end[1] == '\0' || end[2] == '\0')
		return true;
	char state = end[2];
	return state != 'Z' && state != 'X';
}

bool Transport::IsPortAlive(team_id team, int32 looperToken)
{
	if (looperToken < 0 || !IsTeamAlive(team))
		return false;
	struct stat info;
	return lstat(RuntimeFolder::PortPath(team, looperToken).c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

void Transport::CloseConnections()
{
	ConnectionCache::Default().Clear();
}

} // namespace BPrivate
