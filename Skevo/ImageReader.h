#pragma once

#include <OS.h>
#include <image.h>

#include <future>
#include <vector>

// Reads the images of another team on a thread of its own, so that a team
// of many images never holds the window. Each read is a pass over all the
// team's mappings, and a listed image is gone exactly when it is no longer
// among them; a team whose read took long is read less often, so that
// reading takes a small share of the time.
class ImageReader {
public:
	enum Outcome {
		// No read is due yet.
		kNotDue,
		// The read runs still, or it was of another team.
		kPending,
		// The team's images are in.
		kRead
	};

	ImageReader();
	// A read still under way ends first.
	~ImageReader();

	// Begins a read of the team when none runs and one is due, and waits
	// for it until then.
	Outcome Read(team_id team, bigtime_t until, std::vector<image_info>* images);
	// The next read is due at once; one under way began too early to count
	// as it.
	void MakeDue()
	{
		fNextRead = 0;
		fDueRequests++;
	}

private:
	ImageReader(const ImageReader&) = delete;
	ImageReader& operator=(const ImageReader&) = delete;

	struct Result {
		std::vector<image_info> images;
		// When the read ended, on its own thread.
		bigtime_t end;
	};

	std::future<Result> fRead;
	// The team of the read under way, when it began, and how many times a
	// read had been made due by then.
	team_id fTeam;
	bigtime_t fStart;
	uint32 fStartRequests;
	bigtime_t fNextRead;
	uint32 fDueRequests;
};
