#include "ImageReader.h"

#include <algorithm>
#include <chrono>

namespace {

// Reading a team's images takes at most about 1 / kReadShare of the time.
constexpr bigtime_t kReadShare = 20;

} // namespace

ImageReader::ImageReader() : fTeam(-1), fStart(0), fStartRequests(0), fNextRead(0), fDueRequests(0)
{}

ImageReader::~ImageReader()
{
	if (fRead.valid())
		fRead.wait();
}

ImageReader::Outcome ImageReader::Read(team_id team, bigtime_t until, std::vector<image_info>* images)
{
	if (!fRead.valid()) {
		if (system_time() < fNextRead)
			return kNotDue;
		fTeam = team;
		fStart = system_time();
		fStartRequests = fDueRequests;
		fRead = std::async(std::launch::async, [team] {
			Result result;
			int32 cookie = 0;
			image_info image;
			while (get_next_image_info(team, &cookie, &image) == B_OK)
				result.images.push_back(image);
			result.end = system_time();
			return result;
		});
	}
	bigtime_t left = std::max(until - system_time(), bigtime_t(0));
	if (fRead.wait_for(std::chrono::microseconds(left)) != std::future_status::ready)
		return kPending;
	Result result = fRead.get();
	*images = std::move(result.images);
	// The share is of the read's own time: a read that outlasts the slice
	// waits for the next tick to be taken, and that wait is not its cost.
	fNextRead = result.end + (result.end - fStart) * (kReadShare - 1);
	if (fStartRequests != fDueRequests)
		fNextRead = 0;
	// A read for a target chosen before is of no use.
	if (fTeam != team) {
		fNextRead = 0;
		return kPending;
	}
	return kRead;
}
