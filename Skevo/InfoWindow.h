#pragma once

#include "IEWindow.h"

#include <ListItem.h>
#include <Messenger.h>
#include <Point.h>
#include <image.h>

#include <string>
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
	// What one refresh learned of the target before it changes the lists.
	struct TargetState {
		std::vector<image_info> images;
		// Listed replicants it no longer has, and the new ones with names.
		std::vector<int32> goneReplicants;
		std::vector<std::pair<int32, std::string>> newReplicants;
	};

	// False when a request went unanswered (timed out, or not sent for
	// want of time): the state is then incomplete.
	bool _ReadTarget(bool rebuild, TargetState* state) const;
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
	// When the target last answered a whole refresh.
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
	// Set by _Send when a request went unanswered.
	mutable bool fUnanswered;
	// Ticks that queued up behind something slow, to be dropped.
	int32 fStaleTicks;
};
