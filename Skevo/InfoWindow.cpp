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

#include "app/MessageTransport.h"
#include "interface/ShelfRequests.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr bigtime_t kTickPeriod = 500000;
// All the requests of one message, delivery and reply together, share
// kMessageBudget. An expired wait counts as a failed send.
constexpr bigtime_t kMessageBudget = 2000000;
// A target silent this long in a row is shown as failed; a shorter stall
// leaves the lists as they were.
constexpr bigtime_t kSilenceBound = 3000000;
constexpr float kImportStep = 40;
// What one tick's refresh may take of the window; the rest waits for the
// next tick.
constexpr bigtime_t kSliceBudget = 40000;
// Requests of a refresh sent together, without waiting for each reply.
constexpr size_t kBatch = 256;
// A reply to a refresh's request larger than this is refused unread.
constexpr size_t kMaxReplySize = 64 * 1024;
// The most of a name a list item keeps, in bytes, the ellipsis included.
constexpr size_t kMaxItemName = 1024;
// Reading a team's images takes at most about 1 / kImagesReadShare of the
// time.
constexpr bigtime_t kImagesReadShare = 20;
const char* const kEllipsis = "\xE2\x80\xA6";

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

} // namespace

IDItem::IDItem(const char* text, int32 id) : BStringItem(text, 0, true), fID(id)
{}

IDItem::~IDItem()
{}

bool match_id(BListItem* item, void* data)
{
	match_info* info = static_cast<match_info*>(data);
	if (static_cast<IDItem*>(item)->ID() != info->id)
		return false;
	info->found = true;
	return true;
}

InfoWindow::InfoWindow()
	: IEWindow("InfoWindow"),
	  fTargetCode(0),
	  fLastAnswer(0),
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
	  fDeadline(0),
	  fImagesTeam(-1),
	  fImagesReadStart(0),
	  fNextImagesRead(0),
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
	if (fPrefs != NULL) {
		SetPrefs();
		delete fPrefs;
		fPrefs = NULL;
	}
	delete fTickRunner;
	fTickRunner = NULL;
	// A read of images still under way ends before the window.
	if (fImagesRead.valid())
		fImagesRead.wait();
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
	if (!Lock())
		return;
	fPrefs = new TPreferences("Skevo/preferences");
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
			item->SetMarked(true);
			PostMessage(uint32(target));
		}
	}
	Unlock();
}

void InfoWindow::SetPrefs()
{
	fPrefs->SetRect("WindowFrame", Frame());
	BMenuItem* marked = fTargetMenu != NULL ? fTargetMenu->Menu()->FindMarked() : NULL;
	if (marked != NULL)
		fPrefs->SetInt32("TargetShelf", int32(marked->Command()));
}

void InfoWindow::MenusBeginning()
{
	SetMenuStates(KeyMenuBar(), kMenuCommands);
}

bool InfoWindow::QuitRequested()
{
	if (be_app->CountWindows() == 1)
		be_app->PostMessage(B_QUIT_REQUESTED);
	return true;
}

void InfoWindow::MessageReceived(BMessage* message)
{
	bigtime_t start = system_time();
	fDeadline = start + kMessageBudget;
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
			fLastAnswer = system_time();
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
			if (message->GetInt32("which", 0) == 1 && _SelectedID(fLibraryList, &id))
				unload_add_on(id);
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
		while (queue->FindMessage(MSG_TICK, count) != NULL)
			count++;
		queue->Unlock();
	}
	return count;
}

bool InfoWindow::_SelectedID(BListView* list, int32* id) const
{
	int32 sel = list != NULL ? list->CurrentSelection() : -1;
	if (!(sel >= 0)) {
		fprintf(stderr, "InfoWindow: check failed: sel >= 0\n");
		return false;
	}
	IDItem* item = dynamic_cast<IDItem*>(list->ItemAt(sel));
	if (!item) {
		fprintf(stderr, "InfoWindow: check failed: item\n");
		return false;
	}
	*id = item->ID();
	return true;
}

void InfoWindow::_ShowWarning(const char* text, const char* action, uint32 answer)
{
	BAlert* alert = new BAlert("", text, "Cancel", action, NULL, B_WIDTH_AS_USUAL, B_OFFSET_SPACING, B_WARNING_ALERT);
	alert->Go(new BInvoker(new BMessage(answer), this));
}

status_t InfoWindow::_Send(const BMessenger& target, BMessage* request, BMessage* reply) const
{
	bigtime_t left = fDeadline - system_time();
	// The reply's wait counts from the send, so delivery and reply together
	// take at most what is left.
	return left > 0 ? target.SendMessage(request, reply, left, left) : B_TIMED_OUT;
}

void InfoWindow::_SendAll(const std::vector<BMessage>& requests, std::vector<BMessage>* replies,
	std::vector<status_t>* statuses, bigtime_t until) const
{
	BPrivate::send_requests(fTarget, requests, replies, statuses, until, kMaxReplySize);
}

BMessenger InfoWindow::MessengerForTarget(uint32 code) const
{
	for (const auto& target : kTargets) {
		if (target.code != code)
			continue;
		BMessage request = BPrivate::shelf_messenger_request(target.view, target.window);
		BMessenger application(target.signature != NULL ? target.signature : HOLDRA_APP);
		BMessage reply;
		BMessenger shelf;
		if (_Send(application, &request, &reply) == B_OK)
			reply.FindMessenger("result", &shelf);
		return shelf;
	}
	return BMessenger();
}

int32 InfoWindow::GetReplicantAt(int32 index) const
{
	BMessage request = BPrivate::replicant_id_request(index);
	BMessage reply;
	status_t status = _Send(fTarget, &request, &reply);
	if (status != B_OK)
		return status;
	int32 id;
	status = reply.FindInt32("result", &id);
	return status == B_OK ? id : status;
}

namespace {

// A name request's outcome, as GetReplicantName tells it.
status_t name_status(status_t sent, const BMessage& reply)
{
	if (sent != B_OK)
		return sent;
	int32 error;
	status_t status = reply.FindInt32("error", &error);
	return status != B_OK ? status : error;
}

// Whether a refresh's request had its answer: a reply, or one refused for
// its size. Anything else is asked again at the next slice.
bool answered(status_t status)
{
	return status == B_OK || status == B_BAD_VALUE;
}

} // namespace

status_t InfoWindow::GetReplicantName(int32 id, BMessage* reply) const
{
	std::vector<BMessage> requests(1, BPrivate::replicant_request(B_GET_PROPERTY, "Name", id));
	std::vector<BMessage> replies;
	std::vector<status_t> statuses;
	_SendAll(requests, &replies, &statuses, fDeadline);
	*reply = replies[0];
	return name_status(statuses[0], *reply);
}

bool InfoWindow::IsReplicantLoaded(int32 id) const
{
	BMessage scratch;
	return GetReplicantName(id, &scratch) == B_OK;
}

status_t InfoWindow::DeleteReplicant(int32 id)
{
	BMessage request = BPrivate::replicant_request(B_DELETE_PROPERTY, NULL, id);
	BMessage reply;
	status_t status = _Send(fTarget, &request, &reply);
	if (status != B_OK)
		return status;
	int32 error;
	status = reply.FindInt32("error", &error);
	return status != B_OK ? status : error;
}

status_t InfoWindow::ImportReplicant(int32 id)
{
	BMessage request = BPrivate::replicant_request(B_GET_PROPERTY, NULL, id);
	BMessage reply;
	status_t status = _Send(fTarget, &request, &reply);
	if (status != B_OK)
		return status;
	int32 error;
	status = reply.FindInt32("error", &error);
	if (status != B_OK)
		return status;
	if (error != B_OK)
		return error;
	BMessage archive;
	reply.FindMessage("result", &archive);

	BMessenger container = MessengerForTarget(CMD_TARGET_CONTAINER);
	BMessage create = BPrivate::create_replicant_request(archive, fImportLocation);
	fImportLocation.y += kImportStep;
	BMessage createReply;
	return _Send(container, &create, &createReply);
}

void InfoWindow::_EmptyList(BListView* list)
{
	if (list == NULL)
		return;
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
	fRefresh = Refresh();
	EmptyLists();
	PostMessage(CMD_REPLICANT_SELECTED);
	PostMessage(CMD_LIBRARY_SELECTED);
}

std::string InfoWindow::_ItemName(const char* name)
{
	size_t length = strlen(name);
	if (length <= kMaxItemName)
		return std::string(name, length);
	// Cut where no character is split.
	size_t cut = kMaxItemName - strlen(kEllipsis);
	while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
		cut--;
	return std::string(name, cut) + kEllipsis;
}

bool InfoWindow::_UpdateLibraries(bigtime_t until, bool* removed)
{
	team_id team = fTarget.Team();
	if (!fImagesRead.valid()) {
		if (system_time() < fNextImagesRead)
			return true;
		// Each read of another team's images is a pass over all its
		// mappings, and a listed image is gone exactly when it is no longer
		// among them: one read a refresh at most.
		fImagesTeam = team;
		fImagesReadStart = system_time();
		fImagesRead = std::async(std::launch::async, [team] {
			std::vector<image_info> found;
			int32 cookie = 0;
			image_info image;
			while (get_next_image_info(team, &cookie, &image) == B_OK)
				found.push_back(image);
			return found;
		});
	}
	bigtime_t left = std::max(until - system_time(), bigtime_t(0));
	if (fImagesRead.wait_for(std::chrono::microseconds(left)) != std::future_status::ready)
		return false;
	std::vector<image_info> images = fImagesRead.get();
	bigtime_t now = system_time();
	fNextImagesRead = now + (now - fImagesReadStart) * (kImagesReadShare - 1);
	// A read for a target chosen before is of no use.
	if (fImagesTeam != team) {
		fNextImagesRead = 0;
		return false;
	}

	std::unordered_set<int32> present;
	for (const image_info& info : images)
		present.insert(info.id);
	std::unordered_set<int32> listed;
	for (int32 i = fLibraryList->CountItems() - 1; i >= 0; i--) {
		IDItem* item = static_cast<IDItem*>(fLibraryList->ItemAt(i));
		if (present.count(item->ID()) == 0) {
			delete fLibraryList->RemoveItem(i);
			*removed = true;
		} else
			listed.insert(item->ID());
	}
	for (const image_info& info : images) {
		if (listed.insert(info.id).second)
			fLibraryList->AddItem(new IDItem(info.name, info.id));
	}
	return true;
}

size_t InfoWindow::_AskNames(const std::vector<int32>& ids, size_t from, bigtime_t until,
	std::vector<BMessage>* replies, std::vector<status_t>* statuses)
{
	size_t count = std::min(kBatch, ids.size() - from);
	std::vector<BMessage> requests;
	requests.reserve(count);
	for (size_t i = 0; i < count; i++)
		requests.push_back(BPrivate::replicant_request(B_GET_PROPERTY, "Name", ids[from + i]));
	_SendAll(requests, replies, statuses, until);
	size_t done = 0;
	while (done < count && answered((*statuses)[done]))
		done++;
	if (done > 0)
		fLastAnswer = system_time();
	return done;
}

bool InfoWindow::_ContinueRefresh(bigtime_t until, bool* removed)
{
	Refresh& refresh = fRefresh;
	if (!refresh.librariesDone) {
		if (!_UpdateLibraries(until, removed))
			return false;
		refresh.librariesDone = true;
	}
	std::vector<BMessage> requests;
	std::vector<BMessage> replies;
	std::vector<status_t> statuses;

	// The listed replicants the shelf no longer has go first.
	while (refresh.checked < refresh.toCheck.size()) {
		if (system_time() >= until)
			return false;
		size_t done = _AskNames(refresh.toCheck, refresh.checked, until, &replies, &statuses);
		std::unordered_set<int32> gone;
		for (size_t i = 0; i < done; i++) {
			if (name_status(statuses[i], replies[i]) != B_OK)
				gone.insert(refresh.toCheck[refresh.checked + i]);
		}
		refresh.checked += done;
		for (int32 i = fReplicantList->CountItems() - 1; !gone.empty() && i >= 0; i--) {
			int32 id = static_cast<IDItem*>(fReplicantList->ItemAt(i))->ID();
			if (gone.erase(id) > 0) {
				delete fReplicantList->RemoveItem(i);
				refresh.listed.erase(id);
				*removed = true;
			}
		}
		if (done < statuses.size())
			return false;
	}

	// Then the shelf by index, naming what is not listed as it is found.
	while (true) {
		while (refresh.named < refresh.toName.size()) {
			if (system_time() >= until)
				return false;
			size_t done = _AskNames(refresh.toName, refresh.named, until, &replies, &statuses);
			for (size_t i = 0; i < done; i++) {
				int32 id = refresh.toName[refresh.named + i];
				const char* name;
				// One whose name cannot be read stays out until a later
				// refresh reads it.
				if (name_status(statuses[i], replies[i]) != B_OK || replies[i].FindString("result", &name) != B_OK ||
					!refresh.listed.insert(id).second)
					continue;
				fReplicantList->AddItem(new IDItem(_ItemName(name).c_str(), id));
			}
			refresh.named += done;
			if (done == 0 && refresh.unansweredName == refresh.named) {
				refresh.named++;
				continue;
			}
			if (done < statuses.size()) {
				refresh.unansweredName = refresh.named;
				return false;
			}
		}
		if (refresh.enumerated)
			return true;
		if (system_time() >= until)
			return false;
		// As many as the shelf is likely to hold, and the one past its end.
		int32 expected = std::max(refresh.expected + 1 - refresh.nextIndex, int32(8));
		size_t count = std::min(kBatch, size_t(expected));
		requests.clear();
		for (size_t i = 0; i < count; i++)
			requests.push_back(BPrivate::replicant_id_request(refresh.nextIndex + int32(i)));
		_SendAll(requests, &replies, &statuses, until);
		size_t done = 0;
		for (; done < count && answered(statuses[done]); done++) {
			int32 id;
			if (statuses[done] != B_OK || replies[done].FindInt32("result", &id) != B_OK || id < 0) {
				refresh.enumerated = true;
				break;
			}
			if (refresh.listed.count(id) == 0 && refresh.found.insert(id).second)
				refresh.toName.push_back(id);
		}
		if (done > 0 || refresh.enumerated)
			fLastAnswer = system_time();
		refresh.nextIndex += int32(done);
		if (!refresh.enumerated && done < count)
			return false;
	}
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
		fRefresh = Refresh();
		fNextImagesRead = 0;
		removed = true;
	}
	if (!fRefresh.active) {
		fRefresh = Refresh();
		fRefresh.active = true;
		int32 count = fReplicantList->CountItems();
		for (int32 i = 0; i < count; i++) {
			int32 id = static_cast<IDItem*>(fReplicantList->ItemAt(i))->ID();
			fRefresh.toCheck.push_back(id);
			fRefresh.listed.insert(id);
		}
		fRefresh.expected = count;
	}

	// Only what the target answered changes the lists. A refresh that does
	// not finish in its slice goes on at the next tick; a target that has
	// answered nothing for a while is shown as failed.
	bigtime_t until = std::min(fDeadline, system_time() + kSliceBudget);
	if (_ContinueRefresh(until, &removed))
		fRefresh.active = false;
	else if (system_time() - fLastAnswer >= kSilenceBound) {
		_ShowFailedTarget();
		return;
	}

	if (removed) {
		PostMessage(CMD_REPLICANT_SELECTED);
		PostMessage(CMD_LIBRARY_SELECTED);
	}
}
