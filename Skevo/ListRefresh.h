#pragma once

#include <Message.h>
#include <Messenger.h>

#include "ImageReader.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

class BListView;
class ShelfScriptingClient;

// The refresh of the inspector's two lists from its target: the images of
// the target's team, then the replicants of its shelf, each list's gone
// items taken out before new ones are added at its end. It goes on over as
// many ticks as it needs, a slice at a time, so neither a large shelf nor a
// slow target holds the window, and what it has learned is applied as it
// goes: only what the target answered changes the lists. Its requests go in
// batches, without waiting for each reply before the next.
class ListRefresh {
public:
	explicit ListRefresh(const ShelfScriptingClient& client);

	void SetLists(BListView* replicants, BListView* libraries);

	// One slice until then, the refresh begun from what the lists hold when
	// none is under way: true when it is done. *removed is set once it takes
	// an item out of a list.
	bool Continue(const BMessenger& target, bigtime_t until, bool* removed);
	// Forgets the refresh under way; with images, a read of the team's
	// images is due at once too.
	void Stop(bool images = false);
	// The target's images changed, or may have: they are read again at the
	// next slice, before the replicants left to refresh.
	void ReadImagesAgain();
	// A target chosen: none of its silence so far counts.
	void NewTarget();
	// Whether the target has answered none of the requests for a while.
	bool TargetSilent() const;

private:
	struct State {
		bool active = false;
		bool librariesDone = false;
		// The ids in the replicant list, and how many it held at the start.
		std::unordered_set<int32> listed;
		int32 expected = 0;
		// The listed replicants to be asked whether they are still loaded.
		std::vector<int32> toCheck;
		size_t checked = 0;
		// The next index to ask for, the ids found there that are not
		// listed (to be named), and whether the shelf's end was reached.
		int32 nextIndex = 0;
		std::unordered_set<int32> found;
		std::vector<int32> toName;
		size_t named = 0;
		// A name not answered in two slices in a row is passed over, as one
		// that cannot be read: a target slow to make one reply holds up
		// the others no longer.
		size_t unansweredName = SIZE_MAX;
		bool enumerated = false;
	};

	void _Begin();
	// False while the read of the team's images is not in yet.
	bool _UpdateLibraries(const BMessenger& target, bigtime_t until, bool* removed);
	// Removes the listed replicants the shelf no longer has: false when the
	// slice ended first.
	bool _CheckListed(const BMessenger& target, bigtime_t until, bool* removed);
	// Names what the shelf has by index and is not listed, as it is found.
	bool _Enumerate(const BMessenger& target, bigtime_t until);
	// A batch of name requests for ids from the index given: how many in a
	// row were answered.
	size_t _AskNames(const BMessenger& target, const std::vector<int32>& ids, size_t from, bigtime_t until,
		std::vector<BMessage>* replies, std::vector<status_t>* statuses);
	// The name a list item keeps: a long one is cut.
	static std::string _ItemName(const char* name);

	const ShelfScriptingClient& fClient;
	BListView* fReplicantList;
	BListView* fLibraryList;
	State fState;
	ImageReader fImages;
	// When the target last answered a request.
	bigtime_t fLastAnswer;
};
