/*
 * Brings two lists in line with a target a slice at a time: Continue resumes where the last call
 * stopped, taking the images first, then checking the replicants already listed, then walking the
 * shelf by index. fState holds the position of each stage between calls, and its sets of ids keep
 * a replicant from being listed twice. SetLists has to come before the first Continue, since the
 * lists are used without a NULL check. The replicant stages give way when the time is up or a
 * batch was not fully answered.
 */
#include "ListRefresh.h"

#include "IDItem.h"
#include "ShelfScriptingClient.h"

#include <AppDefs.h>
#include <Errors.h>
#include <ListView.h>

#include "interface/ShelfRequests.h"

#include <algorithm>
#include <cstring>

namespace {

// A target silent this long in a row is shown as failed; a shorter stall
// leaves the lists as they were.
constexpr bigtime_t kSilenceBound = 3000000;
// Requests of a refresh sent together, without waiting for each reply.
constexpr size_t kBatch = 256;
// The most of a name a list item keeps, in bytes, the ellipsis included.
constexpr size_t kMaxItemName = 1024;
const char* const kEllipsis = "\xE2\x80\xA6";

// Whether a refresh's request had its answer: a reply, or one refused for
// its size. Anything else is asked again at the next slice.
bool answered(status_t status)
{
	return status == B_OK || status == B_BAD_VALUE;
}

} // namespace

ListRefresh::ListRefresh(const ShelfScriptingClient& client)
	: fClient(client), fReplicantList(NULL), fLibraryList(NULL), fLastAnswer(0)
{}

void ListRefresh::SetLists(BListView* replicants, BListView* libraries)
{
	fReplicantList = replicants;
	fLibraryList = libraries;
}

void ListRefresh::Stop(bool images)
{
	// With active false again, the next Continue starts over from what the lists then hold.
	fState = State();
	if (images)
		fImages.MakeDue();
}

void ListRefresh::ReadImagesAgain()
{
	fImages.MakeDue();
	// Only the image stage is reopened; the positions of the replicant stages stay, so they resume
	// where they were.
	fState.librariesDone = false;
}

void ListRefresh::NewTarget()
{
	// Starts the silence at now. The 0 from the constructor would count the whole time since boot
	// as silence.
	fLastAnswer = system_time();
}

bool ListRefresh::TargetSilent() const
{
	return system_time() - fLastAnswer >= kSilenceBound;
}

std::string ListRefresh::_ItemName(const char* name)
{
	size_t length = strlen(name);
	if (length <= kMaxItemName)
		return std::string(name, length);
	// Cut where no character is split.
	size_t cut = kMaxItemName - strlen(kEllipsis);
	// UTF-8 continuation bytes have the form 10xxxxxx, so the cut moves back to the start of a
	// character. The ellipsis takes 3 bytes, so the cut starts at 1021; if that byte is the second
	// of a character, it becomes 1020 and the result has 1023 bytes.
	while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
		cut--;
	return std::string(name, cut) + kEllipsis;
}

void ListRefresh::_Begin()
{
	fState = State();
	fState.active = true;
	int32 count = fReplicantList->CountItems();
	for (int32 i = 0; i < count; i++) {
		int32 id = static_cast<IDItem*>(fReplicantList->ItemAt(i))->ID();
		fState.toCheck.push_back(id);
		fState.listed.insert(id);
	}
	fState.expected = count;
}

bool ListRefresh::Continue(const BMessenger& target, bigtime_t until, bool* removed)
{
	if (!fState.active)
		_Begin();
	if (!fState.librariesDone) {
		if (!_UpdateLibraries(target, until, removed))
			return false;
		fState.librariesDone = true;
	}
	if (!_CheckListed(target, until, removed) || !_Enumerate(target, until))
		return false;
	fState.active = false;
	return true;
}

bool ListRefresh::_UpdateLibraries(const BMessenger& target, bigtime_t until, bool* removed)
{
	std::vector<image_info> images;
	switch (fImages.Read(target.Team(), until, &images)) {
		case ImageReader::kNotDue:
			return true;
		case ImageReader::kPending:
			return false;
		case ImageReader::kRead:
			break;
	}

	std::unordered_set<int32> present;
	for (const image_info& info : images)
		present.insert(info.id);
	std::unordered_set<int32> listed;
	// Backwards, because RemoveItem moves the later items down by one. It also hands the item back
	// undeleted, hence the delete.
	for (int32 i = fLibraryList->CountItems() - 1; i >= 0; i--) {
		IDItem* item = static_cast<IDItem*>(fLibraryList->ItemAt(i));
		if (present.count(item->ID()) == 0) {
			delete fLibraryList->RemoveItem(i);
			*removed = true;
		} else
			listed.insert(item->ID());
	}
	for (const image_info& info : images) {
		// The insert fails for an id already in the list or met earlier in images, so neither gets
		// a second item.
		if (listed.insert(info.id).second)
			fLibraryList->AddItem(new IDItem(info.name, info.id));
	}
	return true;
}

size_t ListRefresh::_AskNames(const BMessenger& target, const std::vector<int32>& ids, size_t from, bigtime_t until,
	std::vector<BMessage>* replies, std::vector<status_t>* statuses)
{
	// Callers pass a from below ids.size(), or the unsigned subtraction would wrap. With 600 ids
	// and from 512, the last batch has 88.
	size_t count = std::min(kBatch, ids.size() - from);
	std::vector<BMessage> requests;
	requests.reserve(count);
	for (size_t i = 0; i < count; i++)
		requests.push_back(BPrivate::replicant_request(B_GET_PROPERTY, "Name", ids[from + i]));
	fClient.SendAll(target, requests, replies, statuses, until);
	size_t done = 0;
	// Only the unbroken run from the start counts, as the caller keeps a single position. If the
	// third of four requests times out, the result is 2, and the fourth is asked again even if it
	// was answered.
	while (done < count && answered((*statuses)[done]))
		done++;
	if (done > 0)
		fLastAnswer = system_time();
	return done;
}

bool ListRefresh::_CheckListed(const BMessenger& target, bigtime_t until, bool* removed)
{
	State& state = fState;
	std::vector<BMessage> replies;
	std::vector<status_t> statuses;
	while (state.checked < state.toCheck.size()) {
		if (system_time() >= until)
			return false;
		size_t done = _AskNames(target, state.toCheck, state.checked, until, &replies, &statuses);
		std::unordered_set<int32> gone;
		for (size_t i = 0; i < done; i++) {
			// A reply refused for its size counts as answered but not as B_OK, so its replicant
			// leaves the list too.
			if (ShelfScriptingClient::NameStatus(statuses[i], replies[i]) != B_OK)
				gone.insert(state.toCheck[state.checked + i]);
		}
		state.checked += done;
		for (int32 i = fReplicantList->CountItems() - 1; !gone.empty() && i >= 0; i--) {
			int32 id = static_cast<IDItem*>(fReplicantList->ItemAt(i))->ID();
			if (gone.erase(id) > 0) {
				delete fReplicantList->RemoveItem(i);
				// The id has to leave this set as well, or _Enumerate would take the replicant for
				// listed if the shelf still reports it.
				state.listed.erase(id);
				*removed = true;
			}
		}
		if (done < statuses.size())
			return false;
	}
	return true;
}

bool ListRefresh::_Enumerate(const BMessenger& target, bigtime_t until)
{
	State& state = fState;
	std::vector<BMessage> requests;
	std::vector<BMessage> replies;
	std::vector<status_t> statuses;
	while (true) {
		while (state.named < state.toName.size()) {
			if (system_time() >= until)
				return false;
			size_t done = _AskNames(target, state.toName, state.named, until, &replies, &statuses);
			for (size_t i = 0; i < done; i++) {
				int32 id = state.toName[state.named + i];
				const char* name;
				// One whose name cannot be read stays out until a later
				// refresh reads it.
				if (ShelfScriptingClient::NameStatus(statuses[i], replies[i]) != B_OK ||
					replies[i].FindString("result", &name) != B_OK || !state.listed.insert(id).second)
					continue;
				fReplicantList->AddItem(new IDItem(_ItemName(name).c_str(), id));
			}
			state.named += done;
			// Nothing was answered and the last slice stopped at this same name, so it is skipped.
			// Its id stays out of listed, which lets a later refresh find it again.
			if (done == 0 && state.unansweredName == state.named) {
				state.named++;
				continue;
			}
			if (done < statuses.size()) {
				state.unansweredName = state.named;
				return false;
			}
		}
		// Tested after the naming loop has run dry, so the ids of the last index batch are named
		// before the refresh ends.
		if (state.enumerated)
			return true;
		if (system_time() >= until)
			return false;
		// As many as the shelf is likely to hold, and the one past its end.
		int32 expected = std::max(state.expected + 1 - state.nextIndex, int32(8));
		// With 300 items at the start, the first batch asks for 256 indexes and the second for 45;
		// beyond that estimate it goes on by 8.
		size_t count = std::min(kBatch, size_t(expected));
		requests.clear();
		for (size_t i = 0; i < count; i++)
			requests.push_back(BPrivate::replicant_id_request(state.nextIndex + int32(i)));
		fClient.SendAll(target, requests, &replies, &statuses, until);
		size_t done = 0;
		for (; done < count && answered(statuses[done]); done++) {
			int32 id;
			// An error, a missing id or a negative one marks the end of the shelf; replies after
			// it are ignored.
			if (statuses[done] != B_OK || replies[done].FindInt32("result", &id) != B_OK || id < 0) {
				state.enumerated = true;
				break;
			}
			// found catches an id that turns up at two indexes, as when the shelf changes between
			// batches.
			if (state.listed.count(id) == 0 && state.found.insert(id).second)
				state.toName.push_back(id);
		}
		// An end met at the first request leaves done at 0, yet the target did answer.
		if (done > 0 || state.enumerated)
			fLastAnswer = system_time();
		state.nextIndex += int32(done);
		if (!state.enumerated && done < count)
			return false;
	}
}
