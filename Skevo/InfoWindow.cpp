#include "InfoWindow.h"

#include "Constants.h"
#include "InfoWindowDefs.h"
#include "MenuStates.h"
#include "PopUpMenuDefs.h"
#include "TPreferences.h"

#include <Alert.h>
#include <Application.h>
#include <Box.h>
#include <Button.h>
#include <File.h>
#include <Invoker.h>
#include <ListView.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <MessageQueue.h>
#include <MessageRunner.h>
#include <Resources.h>
#include <Roster.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <image.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr bigtime_t kTickPeriod = 500000;
// All the requests of one message, delivery and reply together, share
// kMessageBudget. An expired wait counts as a failed send.
constexpr bigtime_t kMessageBudget = 2000000;
constexpr float kImportStep = 40;
// What one tick's refresh may take of the window; the rest waits for the
// next tick.
constexpr bigtime_t kSliceBudget = 40000;

const char* const kImportWarning =
	"Warning, not all replicants are importable. Importing a replicant can crash the Holdra application. "
	"Are you willing to give it a try?";
const char* const kUnloadWarning =
	"Warning, unloading a library that is still in use is pretty bad. Are you sure you want to unload this "
	"library?";
const char* const kAboutText = "Skevo, a replicant inspector, by the Skevo developers <skevo@example.org>\n"
							   "\n"
							   "Made after the replicant demonstration program of its platform.\n"
							   "Its window was laid out with the window-resource framework, by the same developers.\n"
							   "Please read the licence that covers the code it is based on.";

// The three shelves the inspector looks into.
const struct {
	uint32 code;
	// NULL stands for HOLDRA_APP, filled in by MessengerForTarget.
	const char* signature;
	const char* view;
	const char* window; // NULL: window 0
} kTargets[] = {
	{CMD_TARGET_CONTAINER, NULL, "ContainerView", NULL},
	{CMD_TARGET_DESKBAR, "application/x-vnd.Be-TSKB", "Status", "Deskbar"},
	{CMD_TARGET_DESKTOP, "application/x-vnd.Be-TRAK", "PoseView", "/boot/home/Desktop"},
};

const FileEditCommands kMenuCommands = {
	CMD_NEW, CMD_OPEN, CMD_SAVE, CMD_SAVE_AS, CMD_ABOUT, CMD_QUIT, CMD_UNDO, CMD_CUT, CMD_COPY, CMD_PASTE};

// A consistency check of the window: one that fails is told on standard
// error, naming the unit and the expression.
bool check(bool holds, const char* expression)
{
	if (!holds)
		fprintf(stderr, "InfoWindow: check failed: %s\n", expression);
	return holds;
}

} // namespace

InfoWindow::InfoWindow()
	: IEWindow("InfoWindow"),
	  fTargetCode(0),
	  fTickRunner(NULL),
	  fImportLocation(10.0f, 15.0f),
	  fTargetMenu(NULL),
	  fMainBox(NULL),
	  fReplicantList(NULL),
	  fLibraryList(NULL),
	  fDeleteButton(NULL),
	  fCopyButton(NULL),
	  fUnloadButton(NULL),
	  fPrefs(NULL),
	  fRefresh(fClient),
	  fStaleTicks(0)
{
	fTickRunner = new BMessageRunner(BMessenger(this), BMessage(MSG_TICK), kTickPeriod, -1);
	// The window's thread already runs.
	Lock();
	CreateViews();
	Unlock();
}

InfoWindow::~InfoWindow()
{
	// NULL when GetPrefs never ran, and then there is nothing to save. Saving comes first, while
	// the frame and the target menu can still be read.
	if (fPrefs != NULL) {
		SetPrefs();
		delete fPrefs;
		fPrefs = NULL;
	}
	delete fTickRunner;
	fTickRunner = NULL;
	fTarget = BMessenger();
	// Each list owns its items.
	EmptyLists();
}

void InfoWindow::CreateViews()
{
	BMessage* archive = ReadMessageFromResource("PopUpMenu");
	if (archive != NULL) {
		// At the font it was drawn for it is left as it is; with a larger
		// one it grows as the window's views do, or its label and menu
		// would not fit it.
		RescaleArchive(archive, 0);
		fTargetMenu = new BMenuField(archive);
		delete archive;
	}
	fMainBox = dynamic_cast<BBox*>(FindView("MainBox"));
	if (fMainBox != NULL && fTargetMenu != NULL)
		fMainBox->SetLabel(fTargetMenu);
	else
		delete fTargetMenu;
	if (fMainBox == NULL)
		fTargetMenu = NULL;

	fReplicantList = dynamic_cast<BListView*>(FindView("ReplicantList"));
	fLibraryList = dynamic_cast<BListView*>(FindView("LibraryList"));
	fDeleteButton = dynamic_cast<BButton*>(FindView("DeleteButton"));
	fCopyButton = dynamic_cast<BButton*>(FindView("CopyButton"));
	fUnloadButton = dynamic_cast<BButton*>(FindView("UnloadButton"));
	fRefresh.SetLists(fReplicantList, fLibraryList);

	for (const char* name : {"LibraryScroll", "ReplicantScroll"}) {
		BScrollView* scroll = dynamic_cast<BScrollView*>(FindView(name));
		BScrollBar* bar = scroll != NULL ? scroll->ScrollBar(B_HORIZONTAL) : NULL;
		if (bar != NULL) {
			bar->SetRange(0, 400);
			bar->SetProportion(0.4f);
		}
	}
}

BMessage* InfoWindow::ReadMessageFromResource(const char* name)
{
	BMessage* message = new BMessage;
	app_info info;
	BFile file;
	BResources resources;
	size_t size = 0;
	const void* data = NULL;
	// The bytes from LoadResource belong to the local resources object, so they are unflattened
	// before it goes out of scope and are not freed here. Any failing step leaves data NULL, and
	// the caller gets NULL; otherwise the caller deletes the message.
	if (be_app->GetAppInfo(&info) == B_OK && file.SetTo(&info.ref, B_READ_ONLY) == B_OK &&
		resources.SetTo(&file, false) == B_OK)
		data = resources.LoadResource('ARCV', name, &size);
	if (data == NULL || message->Unflatten(static_cast<const char*>(data), ssize_t(size)) != B_OK) {
		delete message;
		return NULL;
	}
	return message;
}

void InfoWindow::GetPrefs()
{
	// The application calls this from its own thread, so the window has to be locked.
	if (!Lock())
		return;
	fPrefs = new TPreferences("Skevo/preferences");
	// On a first run the present frame and the container become the defaults, and the lookups
	// below then work as they do for stored values.
	if (fPrefs->InitCheck() != B_OK) {
		fPrefs->SetRect("WindowFrame", Frame());
		fPrefs->SetInt32("TargetShelf", CMD_TARGET_CONTAINER);
	}
	BRect frame;
	if (fPrefs->FindRect("WindowFrame", &frame) == B_OK) {
		ResizeTo(frame.right - frame.left, frame.bottom - frame.top);
		MoveTo(frame.left, frame.top);
	}
	int32 target;
	if (fPrefs->FindInt32("TargetShelf", &target) == B_OK) {
		// A code that names no target is passed over.
		BMenuItem* item = fTargetMenu != NULL ? fTargetMenu->Menu()->FindItem(uint32(target)) : NULL;
		if (item != NULL) {
			// Marking an item does not send its command, so the command is posted too; handling it
			// is what sets fTarget and fills the lists.
			item->SetMarked(true);
			PostMessage(uint32(target));
		}
	}
	Unlock();
}

void InfoWindow::SetPrefs()
{
	// Needs fPrefs, which the destructor checks before it calls this.
	fPrefs->SetRect("WindowFrame", Frame());
	BMenuItem* marked = fTargetMenu != NULL ? fTargetMenu->Menu()->FindMarked() : NULL;
	// The marked item's command code is itself the stored value, which GetPrefs later looks up in
	// the same menu.
	if (marked != NULL)
		fPrefs->SetInt32("TargetShelf", int32(marked->Command()));
}

void InfoWindow::MenusBeginning()
{
	SetMenuStates(KeyMenuBar(), kMenuCommands);
}

bool InfoWindow::QuitRequested()
{
	// A count of 1 means that this is the last window, so the application is asked to end with it.
	if (be_app->CountWindows() == 1)
		be_app->PostMessage(B_QUIT_REQUESTED);
	return true;
}

void InfoWindow::MessageReceived(BMessage* message)
{
	bigtime_t start = system_time();
	fClient.SetDeadline(start + kMessageBudget);
	switch (message->what) {
		case CMD_DELETE: {
			int32 id;
			if (_SelectedID(fReplicantList, &id))
				DeleteReplicant(id);
			break;
		}
		case CMD_COPY_TO_CONTAINER:
			_ShowWarning(kImportWarning, "Import", MSG_IMPORT_ANSWER);
			break;
		case CMD_TARGET_CONTAINER:
		case CMD_TARGET_DESKBAR:
		case CMD_TARGET_DESKTOP:
			fTargetCode = message->what;
			fTarget = MessengerForTarget(fTargetCode);
			fRefresh.NewTarget();
			UpdateLists(true);
			break;
		case CMD_LIBRARY_SELECTED:
			if (fUnloadButton != NULL && fLibraryList != NULL)
				fUnloadButton->SetEnabled(fLibraryList->CurrentSelection() >= 0);
			break;
		case CMD_UNLOAD:
			_ShowWarning(kUnloadWarning, "Unload", MSG_UNLOAD_ANSWER);
			break;
		case CMD_ABOUT:
			PostMessage(B_ABOUT_REQUESTED);
			break;
		case CMD_QUIT:
			PostMessage(B_QUIT_REQUESTED);
			break;
		case CMD_REPLICANT_SELECTED: {
			bool selected = fReplicantList != NULL && fReplicantList->CurrentSelection() >= 0;
			if (fDeleteButton != NULL)
				fDeleteButton->SetEnabled(selected);
			if (fCopyButton != NULL)
				fCopyButton->SetEnabled(selected);
			break;
		}
		case CMD_LIBRARY_INVOKED:
		case CMD_REPLICANT_INVOKED:
		case CMD_NEW:
		case CMD_OPEN:
		case CMD_SAVE:
		case CMD_SAVE_AS:
		case CMD_UNDO:
		case CMD_CUT:
		case CMD_COPY:
		case CMD_PASTE:
			break;
		case B_ABOUT_REQUESTED: {
			BAlert* alert = new BAlert("", kAboutText, "OK", NULL, NULL, B_WIDTH_AS_USUAL, B_INFO_ALERT);
			alert->Go(NULL);
			break;
		}
		case MSG_IMPORT_ANSWER: {
			int32 id;
			if (message->GetInt32("which", 0) == 1 && _SelectedID(fReplicantList, &id))
				ImportReplicant(id);
			break;
		}
		case MSG_UNLOAD_ANSWER: {
			int32 id;
			// Whatever came of it shows at the next tick, however seldom a
			// team of many images is read otherwise.
			if (message->GetInt32("which", 0) == 1 && _SelectedID(fLibraryList, &id)) {
				unload_add_on(id);
				fRefresh.ReadImagesAgain();
			}
			break;
		}
		case MSG_TICK:
			// Ticks that queued up behind a slow refresh or command are
			// dropped, so what the user asks next never waits behind them.
			if (fStaleTicks > 0) {
				fStaleTicks--;
				break;
			}
			UpdateLists(false);
			break;
		case MSG_UPDATE_CONTAINER: {
			BMenuItem* item = fTargetMenu != NULL ? fTargetMenu->Menu()->FindItem(CMD_TARGET_CONTAINER) : NULL;
			if (item != NULL)
				item->SetMarked(true);
			PostMessage(CMD_TARGET_CONTAINER);
			break;
		}
		default:
			BLooper::MessageReceived(message);
			return;
	}
	if (system_time() - start >= kTickPeriod / 2)
		fStaleTicks = _CountWaitingTicks();
}

int32 InfoWindow::_CountWaitingTicks()
{
	BMessageQueue* queue = MessageQueue();
	int32 count = 0;
	if (queue->Lock()) {
		// FindMessage takes an index among the messages of this code, so the first index that
		// finds nothing is their number.
		while (queue->FindMessage(MSG_TICK, count) != NULL)
			count++;
		queue->Unlock();
	}
	return count;
}

bool InfoWindow::_SelectedID(BListView* list, int32* id) const
{
	int32 sel = list != NULL ? list->CurrentSelection() : -1;
	if (!check(sel >= 0, "sel >= 0"))
		return false;
	IDItem* item = dynamic_cast<IDItem*>(list->ItemAt(sel));
	if (!check(item != NULL, "item"))
		return false;
	*id = item->ID();
	return true;
}

void InfoWindow::_ShowWarning(const char* text, const char* action, uint32 answer)
{
	BAlert* alert = new BAlert("", text, "Cancel", action, NULL, B_WIDTH_AS_USUAL, B_OFFSET_SPACING, B_WARNING_ALERT);
	// Go with an invoker returns at once, so the window keeps working. The answer arrives later as
	// a message with this code, carrying the button index in "which".
	alert->Go(new BInvoker(new BMessage(answer), this));
}

BMessenger InfoWindow::MessengerForTarget(uint32 code) const
{
	for (const auto& target : kTargets) {
		if (target.code == code)
			return fClient.ShelfOf(
				target.signature != NULL ? target.signature : HOLDRA_APP, target.view, target.window);
	}
	return BMessenger();
}

int32 InfoWindow::GetReplicantAt(int32 index) const
{
	return fClient.ReplicantAt(fTarget, index);
}

status_t InfoWindow::GetReplicantName(int32 id, BMessage* reply) const
{
	return fClient.ReplicantName(fTarget, id, reply);
}

bool InfoWindow::IsReplicantLoaded(int32 id) const
{
	BMessage scratch;
	// There is no separate question for this; a replicant counts as loaded when its name can be
	// fetched.
	return GetReplicantName(id, &scratch) == B_OK;
}

status_t InfoWindow::DeleteReplicant(int32 id)
{
	return fClient.DeleteReplicant(fTarget, id);
}

status_t InfoWindow::ImportReplicant(int32 id)
{
	// Nothing is copied, and the next place stays, when the archive could
	// not be had.
	BMessage archive;
	status_t status = fClient.ReplicantArchive(fTarget, id, &archive);
	if (status != B_OK)
		return status;
	BMessenger container = MessengerForTarget(CMD_TARGET_CONTAINER);
	BPoint location = fImportLocation;
	fImportLocation.y += kImportStep;
	return fClient.CreateReplicant(container, archive, location);
}

void InfoWindow::_EmptyList(BListView* list)
{
	if (list == NULL)
		return;
	// Removal hands the item back and the list no longer holds it, so it is deleted here. Working
	// from the end leaves the other indexes alone.
	while (list->CountItems() > 0)
		delete list->RemoveItem(list->CountItems() - 1);
}

void InfoWindow::EmptyLists()
{
	_EmptyList(fReplicantList);
	_EmptyList(fLibraryList);
}

void InfoWindow::_ShowFailedTarget()
{
	fRefresh.Stop();
	EmptyLists();
	PostMessage(CMD_REPLICANT_SELECTED);
	PostMessage(CMD_LIBRARY_SELECTED);
}

void InfoWindow::UpdateLists(bool rebuild)
{
	if (fReplicantList == NULL || fLibraryList == NULL)
		return;
	// A target without a messenger, not found yet or gone with its team,
	// is looked for again at every tick.
	if (!fTarget.IsValid() && fTargetCode != 0) {
		fTarget = MessengerForTarget(fTargetCode);
		rebuild = true;
	}
	if (!fTarget.IsValid()) {
		_ShowFailedTarget();
		return;
	}

	bool removed = false;
	if (rebuild) {
		EmptyLists();
		fRefresh.Stop(true);
		removed = true;
	}

	// A refresh that does not finish in its slice goes on at the next tick;
	// a target that has answered nothing for a while is shown as failed.
	bigtime_t until = std::min(fClient.Deadline(), system_time() + kSliceBudget);
	if (!fRefresh.Continue(fTarget, until, &removed) && fRefresh.TargetSilent()) {
		_ShowFailedTarget();
		return;
	}

	if (removed) {
		PostMessage(CMD_REPLICANT_SELECTED);
		PostMessage(CMD_LIBRARY_SELECTED);
	}
}
