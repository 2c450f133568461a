#pragma once

#include "IDItem.h"
#include "IEWindow.h"
#include "ListRefresh.h"
#include "ShelfScriptingClient.h"

#include <Messenger.h>
#include <Point.h>

class BBox;
class BButton;
class BListView;
class BMenuField;
class BMessageRunner;
class TPreferences;

// Messages of the inspector window beside its layouts' command codes.
enum { MSG_TICK = 'tick', MSG_UPDATE_CONTAINER = 'updC', MSG_IMPORT_ANSWER = 'dupr', MSG_UNLOAD_ANSWER = 'unld' };

// The inspector's window: a target shelf chosen in a pop-up, the
// replicants on it and the images of its team, kept current twice a
// second, and the commands that delete, copy or unload what is selected.
// Everything it learns of or changes in another program goes through
// scripting messages, which its ShelfScriptingClient sends; a ListRefresh
// keeps the lists current.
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
	void _ShowFailedTarget();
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
	ShelfScriptingClient fClient;
	ListRefresh fRefresh;
	// Ticks that queued up behind something slow, to be dropped.
	int32 fStaleTicks;
};
