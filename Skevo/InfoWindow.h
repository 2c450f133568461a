#pragma once

#include "IEWindow.h"

#include <ListItem.h>
#include <Messenger.h>
#include <Point.h>
#include <image.h>

#include <cstdint>
#include <future>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

class BBox;
class BButton;
class BListView;
class BMenuField;
class BMessageRunner;
class TPreferences;

// Messages of the inspector window beside its layouts' command codes.
enum { MSG_TICK = 'tick', MSG_UPDATE_CONTAINER = 'updC', MSG_IMPORT_ANSWER = 'dupr', MSG_UNLOAD_ANSWER = 'unld' };

// A line of a list that remembers the id of what it shows: a replicant's id
// in the replicant list, an image's id in the library list.
class IDItem : public BStringItem {
public:
	IDItem(const char* text, int32 id);
	virtual ~IDItem();

	int32 ID() const { return fID; }

private:
	int32 fID;
};

// What match_id looks for, and whether it found it.
struct match_info {
	int32 id;
	bool found;
};

// For DoForEach over a list of IDItems with a match_info: ends the walk at
// the item with that id.
bool match_id(BListItem* item, void* data);

// The inspector's window: a target shelf chosen in a pop-up, the
// replicants on it and the images of its team, kept current twice a
// second, and the commands that delete, copy or unload what is selected.
// Everything it learns of or changes in another program goes through
// scripting messages.
class InfoWindow : public IEWindow {
public:
	InfoWindow();
	virtual ~InfoWindow();

	virtual void MessageReceived(BMessage* message);
	// Asks the application to quit when this is its only window; always
	// true.
	virtual bool QuitRequested();
	virtual void MenusBeginning();

	void CreateViews();
	// The 'ARCV' resource of that name from the running executable, which
	// the caller deletes, or NULL.
	BMessage* ReadMessageFromResource(const char* name);
	// Called once, by the application, before the window is first shown.
	void GetPrefs();
	void SetPrefs();

	// Scripting the target shelf.
	BMessenger MessengerForTarget(uint32 code) const;
	int32 GetReplicantAt(int32 index) const;
	status_t GetReplicantName(int32 id, BMessage* reply) const;
	bool IsReplicantLoaded(int32 id) const;
	status_t DeleteReplicant(int32 id);
	status_t ImportReplicant(int32 id);

	// The two lists.
	void UpdateLists(bool rebuild);
	void EmptyLists();

private:
	// A refresh in progress. It goes on over as many ticks as it needs, a
	// slice at a time, so neither a large shelf nor a slow target holds the
	// window; what it has learned is applied as it goes.
	struct Refresh {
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
	// A refresh's requests, pipelined within the slice: the replies
	// answered by then, the rest B_TIMED_OUT.
	void _SendAll(const std::vector<BMessage>& requests, std::vector<BMessage>* replies,
		std::vector<status_t>* statuses, bigtime_t until) const;
	// A batch of name requests for ids from the index given: how many in a
	// row were answered.
	size_t _AskNames(const std::vector<int32>& ids, size_t from, bigtime_t until, std::vector<BMessage>* replies,
		std::vector<status_t>* statuses);
	// One slice of the refresh: false when it did not finish.
	bool _ContinueRefresh(bigtime_t until, bool* removed);
	// Starts or takes in the read of the team's images, which runs on a
	// thread of its own: false while it is not in yet.
	bool _UpdateLibraries(bigtime_t until, bool* removed);
	// The name a list item keeps: a long one is cut.
	static std::string _ItemName(const char* name);
	void _ShowFailedTarget();
	// A request and its reply within what is left of the current message's
	// time: a target that stops answering holds the window for a bounded
	// while, however many requests a refresh makes.
	status_t _Send(const BMessenger& target, BMessage* request, BMessage* reply) const;
	// The selected IDItem's id of a list; false, with the diagnostic, when
	// a check fails.
	bool _SelectedID(BListView* list, int32* id) const;
	void _ShowWarning(const char* text, const char* action, uint32 answer);
	int32 _CountWaitingTicks();
	static void _EmptyList(BListView* list);

	BMessenger fTarget;
	// The chosen target's command, 0 before the first; its messenger is
	// looked for again while fTarget has none.
	uint32 fTargetCode;
	// When the target last answered a refresh's request.
	bigtime_t fLastAnswer;
	BMessageRunner* fTickRunner;
	BPoint fImportLocation;
	BMenuField* fTargetMenu;
	BBox* fMainBox;
	BListView* fReplicantList;
	BListView* fLibraryList;
	BButton* fDeleteButton;
	BButton* fCopyButton;
	BButton* fUnloadButton;
	TPreferences* fPrefs;
	// Until when the message being handled may wait for other programs.
	mutable bigtime_t fDeadline;
	Refresh fRefresh;
	// The read of a team's images under way, the team and when it began,
	// and when the next may begin: a team of many images is read less
	// often, so that reading takes a small share of the time.
	std::future<std::vector<image_info>> fImagesRead;
	team_id fImagesTeam;
	bigtime_t fImagesReadStart;
	bigtime_t fNextImagesRead;
	// Ticks that queued up behind something slow, to be dropped.
	int32 fStaleTicks;
};
