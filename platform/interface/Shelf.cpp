#include <Shelf.h>

#include <AppDefs.h>
#include <DataIO.h>
#include <Errors.h>
#include <File.h>
#include <Looper.h>
#include <Message.h>
#include <MessageRunner.h>
#include <Messenger.h>
#include <View.h>
#include <Window.h>

#include "app/EndingWrites.h"
#include "app/MessagePrivate.h"
#include "app/PropertyTable.h"
#include "app/ReplicantLoader.h"
#include "app/Scripting.h"
#include "interface/ReplicantScope.h"
#include "interface/ReplicantWatch.h"
#include "interface/RunningReplicant.h"
#include "interface/SetAsideNotes.h"
#include "interface/ShelfPrivate.h"
#include "interface/ShelfStore.h"
#include "interface/ViewPrivate.h"
#include "interface/ZombieView.h"
#include "storage/StoreFile.h"
#include "support/StatusName.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BPrivate {

// One replicant of a shelf. archive and flat are what it was made from, or
// what it last saved; a zombie's are never changed.
struct ShelfReplicant {
	uint32 id = 0;
	BMessage archive;
	std::vector<char> flat;
	BView* view = NULL;
	bool zombie = false;
	status_t loadStatus = B_OK;
	// Why a zombie is one, as it is said and answered.
	std::string reason;
	// What the store knows it by from one run to the next.
	uint64 key = 0;
	// A signal, kNotResponding, or kNotSetAside.
	int32 setAside = kNotSetAside;
	// A live one's, while its code may run.
	RunningReplicant* running = NULL;
	// Where a zombie stands when it was put somewhere: its archive keeps
	// its own frame, untouched.
	bool placed = false;
	BPoint location;
};

// What a shelf holds beside its public class, where it can grow.
struct ShelfData {
	std::vector<ShelfReplicant*> replicants;
};

} // namespace BPrivate

using BPrivate::kNotResponding;
using BPrivate::kNotSetAside;
using BPrivate::ReplicantLoader;
using BPrivate::ReplicantScope;
using BPrivate::RunningReplicant;
using BPrivate::SetAsideNote;
using BPrivate::ShelfReplicant;
using BPrivate::ZombieView;

namespace {

// The shelf's own reminder that its store is due.
const uint32 kWriteStore = '_SWS';
// From the first change to the write: what comes meanwhile goes with it,
// and the store is current well within a second.
constexpr bigtime_t kWriteDelay = 300000;

// Frames past this are no frame a screen could show; such an archive is
// refused rather than laid out.
constexpr float kMaxCoordinate = 100000.0f;
// The smallest size a zombie is shown at. A BRect includes its last pixel, so this is 120 by 24
// pixels.
const BRect kZombieFrame(0, 0, 119, 23);

bool sane_rect(BRect rect)
{
	float values[] = {rect.left, rect.top, rect.right, rect.bottom};
	for (float value : values) {
		// The finite test is needed beside the range test: a NaN compares false with everything,
		// so the range test alone would let it through.
		if (!std::isfinite(value) || std::fabs(value) > kMaxCoordinate)
			return false;
	}
	return true;
}

// Every "_frame" of the archive and of the views under it.
bool sane_frames(const BMessage& archive)
{
	// An archive without a "_frame" passes; only a frame that is there and out of range fails.
	BRect frame;
	if (archive.FindRect("_frame", &frame) == B_OK && !sane_rect(frame))
		return false;
	BMessage child;
	// Goes down through the nested "_views", so one bad frame at any depth refuses the whole
	// archive.
	for (int32 i = 0; archive.FindMessage("_views", i, &child) == B_OK; i++) {
		if (!sane_frames(child))
			return false;
	}
	return true;
}

// The archive a live replicant would save now, or what it last saved when
// it saves nothing; its "add_on" stays when the view does not give one
// itself.
BMessage current_archive(const ShelfReplicant* replicant)
{
	if (replicant->zombie || replicant->view == NULL)
		return replicant->archive;
	BMessage fresh;
	status_t status;
	{
		ReplicantScope scope(replicant->running);
		status = replicant->view->Archive(&fresh, true);
	}
	if (status != B_OK)
		return replicant->archive;
	const char* addOn;
	if (!fresh.HasString("add_on") && replicant->archive.FindString("add_on", &addOn) == B_OK)
		fresh.AddString("add_on", addOn);
	return fresh;
}

// Tries the live view's name, then the archived "_name", then the class, and ends with an empty
// string. The live name goes first because a view may have been renamed since it came.
std::string replicant_name(const ShelfReplicant* replicant)
{
	if (!replicant->zombie && replicant->view != NULL && replicant->view->Name() != NULL)
		return replicant->view->Name();
	const char* name;
	if (replicant->archive.FindString("_name", &name) == B_OK)
		return name;
	if (replicant->archive.FindString("class", &name) == B_OK)
		return name;
	return std::string();
}

std::string signal_text(int32 signal)
{
	const char* name = signal > 0 ? sigabbrev_np(signal) : NULL;
	return name != NULL ? std::string("SIG") + name : "signal " + std::to_string(signal);
}

std::string set_aside_reason(int32 setAside)
{
	if (setAside == kNotResponding)
		return "set aside after it stopped answering";
	return "set aside after it crashed (" + signal_text(setAside) + ")";
}

// What the shelf answers for a replicant's "Status".
std::string status_text(const ShelfReplicant* replicant)
{
	return replicant->zombie ? "zombie: " + replicant->reason : "live";
}

uint64 new_key()
{
	uint64 key = 0;
	while (key == 0) {
		if (getrandom(&key, sizeof(key), 0) != ssize_t(sizeof(key)))
			key = uint64(system_time()) ^ (uint64(getpid()) << 40) ^ uint64(rand());
	}
	return key;
}

// Said once on standard error: each zombie, or for many alike the first and
// how many more; a replicant set aside with its library.
void tell_zombies(const std::vector<const ShelfReplicant*>& zombies)
{
	std::map<std::string, std::pair<std::string, size_t>> byReason;
	std::vector<std::string> order;
	for (const ShelfReplicant* replicant : zombies) {
		std::string name = replicant_name(replicant);
		if (name.empty())
			name = "a replicant";
		if (replicant->setAside != kNotSetAside) {
			std::string library;
			const char* signature = replicant->archive.GetString("add_on", NULL);
			if (signature != NULL)
				ReplicantLoader::FindLibrary(signature, &library);
			fprintf(stderr, "shelf: %s%s is %s; \"Try again\" in its handle's menu brings it back\n", name.c_str(),
				library.empty() ? "" : (" (" + library + ")").c_str(), replicant->reason.c_str());
			continue;
		}
		std::pair<std::string, size_t>& entry = byReason[replicant->reason];
		if (entry.second++ == 0) {
			entry.first = name;
			order.push_back(replicant->reason);
		}
	}
	for (const std::string& reason : order) {
		const std::pair<std::string, size_t>& entry = byReason[reason];
		if (entry.second == 1)
			fprintf(stderr, "shelf: %s is a zombie: %s\n", entry.first.c_str(), reason.c_str());
		else
			fprintf(stderr, "shelf: %s and %zu more are zombies: %s\n", entry.first.c_str(), entry.second - 1,
				reason.c_str());
	}
}

size_t entry_size(const ShelfReplicant* replicant)
{
	return BPrivate::ShelfStore::EntrySize(replicant->flat.size());
}

// Gone with its view: what runs of it no longer counts as its own.
void delete_view(ShelfReplicant* replicant)
{
	if (replicant->view != NULL) {
		ReplicantScope scope(replicant->running);
		replicant->view->RemoveSelf();
		delete replicant->view;
		replicant->view = NULL;
	}
	if (replicant->running != NULL) {
		replicant->running->Release();
		replicant->running = NULL;
	}
}

} // namespace

BShelf::BShelf(BView* view, bool allowDrags, const char* shelfType) : BHandler(shelfType)
{
	fStore = NULL;
	_Init(view, allowDrags);
}

BShelf::BShelf(BPositionIO* stream, BView* view, bool allowDrags, const char* shelfType) : BHandler(shelfType)
{
	fStore = stream != NULL ? new BPrivate::ShelfStore(stream) : NULL;
	_Init(view, allowDrags);
	_Restore();
}

void BShelf::_Init(BView* view, bool allowDrags)
{
	fView = view;
	fData = new BPrivate::ShelfData;
	fEntriesSize = 0;
	fWriteRunner = NULL;
	fNotes = NULL;
	// A crash or a hang of a replicant is noted beside a store it can be
	// written back into.
	if (fStore != NULL && !fStore->Path().empty() && fStore->WriteStatus() == B_OK)
		fNotes = new BPrivate::SetAsideNotes(fStore->Path());
	BPrivate::ReplicantWatch::Start();
	fNextID = 1;
	fDisplaysZombies = false;
	fAllowsDragging = allowDrags;
	fTypeEnforced = false;
	if (fView == NULL)
		return;
	if (fView->Window() != NULL)
		fView->Window()->AddHandler(this);
	BPrivate::ViewAccess::SetShelf(fView, this);
}

BShelf::~BShelf()
{
	// Nobody is left to tell: a store that could not be written stays as it
	// was, and standard error says so.
	BPrivate::clear_ending_write(this);
	delete fWriteRunner;
	fWriteRunner = NULL;
	if (fStore != NULL)
		fStore->Report(_WriteStore(BPrivate::kLastStoreWrite));
	for (ShelfReplicant* replicant : fData->replicants) {
		delete_view(replicant);
		delete replicant;
	}
	fData->replicants.clear();
	delete fNotes;
	delete fStore;
	if (fView != NULL && BPrivate::ViewAccess::Shelf(fView) == this)
		BPrivate::ViewAccess::SetShelf(fView, NULL);
	if (Looper() != NULL)
		Looper()->RemoveHandler(this);
	delete fData;
}

void BShelf::_Restore()
{
	if (fStore == NULL)
		return;
	// What the last runs set aside, by key.
	std::vector<SetAsideNote> notes;
	if (fNotes != NULL)
		fNotes->Read(&notes);
	_ReadStore(notes);

	// A replicant that crashed its host before the store held it is there
	// too, from its note.
	std::set<uint64> keys;
	for (const ShelfReplicant* replicant : fData->replicants)
		keys.insert(replicant->key);
	for (const SetAsideNote& note : notes) {
		if (note.archive.empty() || !keys.insert(note.key).second)
			continue;
		ShelfReplicant* replicant = new ShelfReplicant;
		replicant->flat = note.archive;
		if (replicant->archive.Unflatten(replicant->flat.data(), ssize_t(replicant->flat.size())) != B_OK) {
			delete replicant;
			continue;
		}
		replicant->key = note.key;
		replicant->setAside = note.reason;
		_AddReplicant(replicant, true, &note.location);
	}

	std::vector<const ShelfReplicant*> zombies;
	for (const ShelfReplicant* replicant : fData->replicants) {
		if (replicant->zombie)
			zombies.push_back(replicant);
	}
	tell_zombies(zombies);
	// What the notes set aside is kept in the store before they go.
	if (!notes.empty()) {
		status_t saved = _WriteStore(BPrivate::kSaveStoreFromStart);
		if (saved == B_OK)
			fNotes->Clear();
		fStore->Report(saved);
	}
}

void BShelf::_ReadStore(const std::vector<SetAsideNote>& notes)
{
	std::vector<BPrivate::StoredReplicant> stored;
	fStore->Read(&stored);
	std::map<uint64, const SetAsideNote*> noted;
	for (const SetAsideNote& note : notes)
		noted[note.key] = &note;
	for (BPrivate::StoredReplicant& entry : stored) {
		ShelfReplicant* replicant = new ShelfReplicant;
		replicant->archive = std::move(entry.archive);
		replicant->flat = std::move(entry.flat);
		replicant->key = entry.key;
		replicant->setAside = entry.setAside;
		auto found = replicant->key != 0 ? noted.find(replicant->key) : noted.end();
		if (found != noted.end())
			replicant->setAside = found->second->reason;
		_AddReplicant(replicant, true, entry.located ? &entry.location : NULL);
	}
}

status_t BShelf::_WriteStore(BPrivate::StoreWrite write)
{
	std::vector<BPrivate::ReplicantToStore> replicants(fData->replicants.size());
	for (size_t i = 0; i < fData->replicants.size(); i++) {
		const ShelfReplicant* replicant = fData->replicants[i];
		BPrivate::ReplicantToStore& entry = replicants[i];
		if (!replicant->zombie && BPrivate::flatten_message(current_archive(replicant), &entry.now) != B_OK)
			entry.now.clear();
		entry.saved = &replicant->flat;
		entry.location = _LocationOf(replicant);
		entry.key = replicant->key;
		entry.setAside = replicant->setAside;
	}
	bool stored = false;
	status_t status = fStore->Write(replicants, write, &stored);
	// The store holds every replicant now: a note names one by its key
	// alone.
	for (ShelfReplicant* replicant : stored ? fData->replicants : std::vector<ShelfReplicant*>()) {
		if (replicant->running != NULL)
			replicant->running->SetStored();
	}
	return status;
}

status_t BShelf::Save()
{
	return fStore != NULL ? _WriteStore(BPrivate::kSaveStore) : B_NO_INIT;
}

void BShelf::_StoreChanged()
{
	if (fStore == NULL || fStore->WriteStatus() != B_OK || fWriteRunner != NULL || Looper() == NULL)
		return;
	BMessage reminder(kWriteStore);
	fWriteRunner = new BMessageRunner(BMessenger(this), &reminder, kWriteDelay, 1);
	if (fWriteRunner->InitCheck() != B_OK) {
		delete fWriteRunner;
		fWriteRunner = NULL;
	}
	// Written before the process ends by a further quit signal.
	BPrivate::set_ending_write(this, [this] { fStore->Report(Save()); });
}

status_t BShelf::_AddReplicant(ShelfReplicant* replicant, bool fromStore, const BPoint* location)
{
	replicant->id = fNextID++;
	if (replicant->key == 0)
		replicant->key = new_key();
	// What has no frame a screen could show, or is no view, is refused when
	// it comes; from the store it is kept as a zombie, so its bytes are
	// written back.
	if (!fromStore && !sane_frames(replicant->archive)) {
		delete replicant;
		return B_BAD_VALUE;
	}
	status_t status = _BringToLife(replicant, location, fromStore);
	if (status == B_BAD_TYPE && !fromStore) {
		delete replicant;
		return status;
	}
	if (replicant->zombie && fDisplaysZombies)
		_ShowZombie(replicant);
	fData->replicants.push_back(replicant);
	fEntriesSize += entry_size(replicant);
	if (!fromStore)
		_StoreChanged();
	return B_OK;
}

status_t BShelf::_BringToLife(ShelfReplicant* replicant, const BPoint* location, bool stored)
{
	std::string reason;
	status_t status;
	BView* view = NULL;
	if (!sane_frames(replicant->archive)) {
		status = B_BAD_VALUE;
		reason = "its frame is none a screen could show";
	} else if (replicant->setAside != kNotSetAside) {
		status = B_NOT_ALLOWED;
		reason = set_aside_reason(replicant->setAside);
	} else if (fView == NULL) {
		status = B_NO_INIT;
		reason = "the shelf has no view to show it in";
	} else {
		RunningReplicant* running = new RunningReplicant(fNotes != NULL ? fNotes->FD() : -1, replicant->key,
			replicant_name(replicant), replicant->archive.GetString("add_on", ""));
		if (!stored)
			running->SetUnstored(replicant->flat, location != NULL ? *location : BPoint(0, 0));
		{
			ReplicantScope scope(running);
			status = ReplicantLoader::Instantiate(&replicant->archive, &view, &reason);
		}
		if (status == B_OK) {
			if (location != NULL)
				view->MoveTo(*location);
			// From here on its hooks are its code, however they are called.
			BPrivate::ViewAccess::SetReplicant(view, running);
			replicant->running = running;
			replicant->view = view;
			replicant->zombie = false;
			replicant->reason.clear();
			replicant->loadStatus = B_OK;
			fView->AddChild(view);
			return B_OK;
		}
		running->Release();
	}
	replicant->zombie = true;
	replicant->placed = location != NULL;
	if (location != NULL)
		replicant->location = *location;
	replicant->loadStatus = status;
	replicant->reason = reason.empty() ? BPrivate::status_name(status) : reason;
	return status;
}

status_t BShelf::_TryAgain(int32 index)
{
	if (index < 0 || index >= CountReplicants())
		return B_BAD_INDEX;
	ShelfReplicant* replicant = fData->replicants[size_t(index)];
	if (!replicant->zombie)
		return B_OK;
	BPoint location = _LocationOf(replicant);
	delete_view(replicant);
	replicant->setAside = kNotSetAside;
	// The store holds it, by its key: a crash now sets it aside again.
	status_t status = _BringToLife(replicant, &location, true);
	if (replicant->zombie) {
		tell_zombies({replicant});
		if (fDisplaysZombies)
			_ShowZombie(replicant);
	}
	_StoreChanged();
	return status;
}

void BShelf::_ShowZombie(ShelfReplicant* replicant)
{
	if (fView == NULL || replicant->view != NULL)
		return;
	BRect frame;
	if (replicant->archive.FindRect("_frame", &frame) != B_OK || !sane_rect(frame) || !frame.IsValid())
		frame = kZombieFrame;
	if (frame.Width() < kZombieFrame.Width())
		frame.right = frame.left + kZombieFrame.Width();
	if (frame.Height() < kZombieFrame.Height())
		frame.bottom = frame.top + kZombieFrame.Height();
	if (replicant->placed)
		frame.OffsetTo(replicant->location);
	replicant->view = new ZombieView(frame, replicant_name(replicant).c_str(),
		replicant->archive.GetString("class", NULL), replicant->reason, &replicant->archive);
	fView->AddChild(replicant->view);
}

BPoint BShelf::_LocationOf(const ShelfReplicant* replicant) const
{
	// A zombie shown may have been moved since it came.
	if (replicant->view != NULL)
		return replicant->view->Frame().LeftTop();
	if (replicant->placed)
		return replicant->location;
	BRect frame;
	if (replicant->archive.FindRect("_frame", &frame) == B_OK && sane_rect(frame))
		return frame.LeftTop();
	return BPoint(0, 0);
}

void BShelf::SetDisplaysZombies(bool displays)
{
	if (displays == fDisplaysZombies)
		return;
	fDisplaysZombies = displays;
	for (ShelfReplicant* replicant : fData->replicants) {
		if (!replicant->zombie)
			continue;
		if (displays)
			_ShowZombie(replicant);
		else if (replicant->view != NULL) {
			replicant->location = _LocationOf(replicant);
			replicant->placed = true;
			delete_view(replicant);
		}
	}
}

status_t BShelf::AddReplicant(BMessage* archive, BPoint location)
{
	if (archive == NULL || !archive->HasString("class"))
		return B_BAD_VALUE;
	if (!std::isfinite(location.x) || !std::isfinite(location.y) || std::fabs(location.x) > kMaxCoordinate ||
		std::fabs(location.y) > kMaxCoordinate)
		return B_BAD_VALUE;
	if (fTypeEnforced) {
		const char* type;
		if (Name() == NULL || archive->FindString("shelf_type", &type) != B_OK || strcmp(type, Name()) != 0)
			return B_MISMATCHED_VALUES;
	}
	ShelfReplicant* replicant = new ShelfReplicant;
	replicant->archive = *archive;
	if (BPrivate::flatten_message(replicant->archive, &replicant->flat) != B_OK) {
		delete replicant;
		return B_BAD_VALUE;
	}
	// A store that no longer fits its bound could not be read back.
	// The replicants' part is kept as they come and go, so a shelf of
	// thousands does not count them all again at every add.
	size_t size = fStore != NULL ? fStore->Size(fEntriesSize) : BPrivate::ShelfStore::BareSize(fEntriesSize);
	if (size + sizeof(uint32) + replicant->flat.size() > B_MESSAGE_MAX_FLATTENED_SIZE) {
		delete replicant;
		return B_NO_MEMORY;
	}
	status_t status = _AddReplicant(replicant, false, &location);
	if (status == B_OK && fData->replicants.back()->zombie)
		tell_zombies({fData->replicants.back()});
	return status;
}

void BShelf::_RemoveAt(int32 index)
{
	ShelfReplicant* replicant = fData->replicants[size_t(index)];
	fData->replicants.erase(fData->replicants.begin() + index);
	fEntriesSize -= entry_size(replicant);
	delete_view(replicant);
	delete replicant;
	_StoreChanged();
}

status_t BShelf::DeleteReplicant(int32 index)
{
	if (index < 0 || index >= CountReplicants())
		return B_BAD_INDEX;
	_RemoveAt(index);
	return B_OK;
}

status_t BShelf::DeleteReplicant(BView* replicant)
{
	int32 index = IndexOf(replicant);
	return index < 0 ? B_NAME_NOT_FOUND : DeleteReplicant(index);
}

status_t BShelf::DeleteReplicant(BMessage* archive)
{
	int32 index = IndexOf(archive);
	return index < 0 ? B_NAME_NOT_FOUND : DeleteReplicant(index);
}

int32 BShelf::CountReplicants() const
{
	return int32(fData->replicants.size());
}

const BMessage* BShelf::ReplicantAt(int32 index, BView** view, uint32* uniqueID, status_t* loadStatus) const
{
	if (index < 0 || index >= CountReplicants()) {
		if (view != NULL)
			*view = NULL;
		if (uniqueID != NULL)
			*uniqueID = 0;
		if (loadStatus != NULL)
			*loadStatus = B_BAD_INDEX;
		return NULL;
	}
	const ShelfReplicant* replicant = fData->replicants[size_t(index)];
	if (view != NULL)
		*view = replicant->view;
	if (uniqueID != NULL)
		*uniqueID = replicant->id;
	if (loadStatus != NULL)
		*loadStatus = replicant->loadStatus;
	return &replicant->archive;
}

int32 BShelf::IndexOf(const BView* replicant) const
{
	if (replicant == NULL)
		return -1;
	for (size_t i = 0; i < fData->replicants.size(); i++) {
		if (fData->replicants[i]->view == replicant)
			return int32(i);
	}
	return -1;
}

int32 BShelf::IndexOf(const BMessage* archive) const
{
	if (archive == NULL)
		return -1;
	for (size_t i = 0; i < fData->replicants.size(); i++) {
		if (&fData->replicants[i]->archive == archive || fData->replicants[i]->archive.HasSameData(*archive))
			return int32(i);
	}
	return -1;
}

int32 BShelf::IndexOf(uint32 uniqueID) const
{
	// Ids are handed out rising and replicants come at the end, so the
	// shelf's order is the ids' order: a shelf of thousands, asked by id
	// for each of them, is searched by halves.
	auto found = std::lower_bound(fData->replicants.begin(), fData->replicants.end(), uniqueID,
		[](const ShelfReplicant* replicant, uint32 id) { return replicant->id < id; });
	return found != fData->replicants.end() && (*found)->id == uniqueID ? int32(found - fData->replicants.begin()) : -1;
}

// scripting

void BShelf::MessageReceived(BMessage* message)
{
	if (message == NULL)
		return;
	if (message->what == kWriteStore) {
		BPrivate::clear_ending_write(this);
		delete fWriteRunner;
		fWriteRunner = NULL;
		fStore->Report(Save());
		return;
	}
	if (message->what == B_ARCHIVED_OBJECT && message->WasDropped()) {
		// The replicant lands where it was seen under the pointer.
		BPoint offset(0, 0);
		BPoint where = message->DropPoint(&offset);
		if (fView != NULL && fView->Window() != NULL)
			fView->ConvertFromScreen(&where);
		BMessage archive(*message);
		// One of its own, dragged by its handle: moved there, not copied.
		BMessenger source;
		int32 id = 0;
		int32 index = archive.FindMessenger(BPrivate::kDraggedFromShelfField, &source) == B_OK &&
				source == BMessenger(this) && archive.FindInt32(BPrivate::kDraggedReplicantField, &id) == B_OK
			? IndexOf(uint32(id))
			: -1;
		BView* view = index >= 0 ? fData->replicants[size_t(index)]->view : NULL;
		if (view != NULL) {
			view->MoveTo(where - offset);
			return;
		}
		archive.RemoveName(BPrivate::kDraggedFromShelfField);
		archive.RemoveName(BPrivate::kDraggedReplicantField);
		AddReplicant(&archive, where - offset);
		return;
	}
	if (_AnswerRequest(message))
		return;
	BHandler::MessageReceived(message);
}

namespace {

using BPrivate::PropertyRequest;
using BPrivate::ShelfAccess;

// What the shelf answers of one replicant, named by the specifier after
// "Replicant".
const BPrivate::PropertyTable<const ShelfReplicant> kReplicantProperties = {
	{{"ID", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, "The replicant's id.", 0, {B_INT32_TYPE}, {}, {}},
		[](const ShelfReplicant* replicant, PropertyRequest& request) {
			return request.reply.AddInt32("result", int32(replicant->id));
		}},
	{{"Name", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, "The replicant's name.", 0, {B_STRING_TYPE}, {}, {}},
		[](const ShelfReplicant* replicant, PropertyRequest& request) {
			return request.reply.AddString("result", replicant_name(replicant));
		}},
	{{"Status", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER},
		 "\"live\", or \"zombie: \" and why the replicant could not be brought to life.", 0, {B_STRING_TYPE}, {}, {}},
		[](const ShelfReplicant* replicant, PropertyRequest& request) {
			return request.reply.AddString("result", status_text(replicant));
		}},
};

// The index of the replicant a specifier names, or -1 with why not.
int32 find_replicant(const BShelf* shelf, const PropertyRequest& request, status_t* error)
{
	const std::vector<ShelfReplicant*>& replicants = ShelfAccess::Replicants(shelf);
	int32 count = int32(replicants.size());
	int32 value;
	const char* name;
	*error = B_BAD_SCRIPT_SYNTAX;
	switch (request.form) {
		case B_INDEX_SPECIFIER:
		case B_REVERSE_INDEX_SPECIFIER:
			if (request.specifier.FindInt32("index", &value) != B_OK)
				return -1;
			if (request.form == B_REVERSE_INDEX_SPECIFIER)
				value = count - value;
			*error = value >= 0 && value < count ? B_OK : B_BAD_INDEX;
			return *error == B_OK ? value : -1;
		case B_ID_SPECIFIER:
			if (request.specifier.FindInt32("id", &value) != B_OK)
				return -1;
			value = value > 0 ? shelf->IndexOf(uint32(value)) : -1;
			*error = value >= 0 ? B_OK : B_NAME_NOT_FOUND;
			return value;
		case B_NAME_SPECIFIER:
			if (request.specifier.FindString("name", &name) != B_OK)
				return -1;
			*error = B_NAME_NOT_FOUND;
			for (int32 i = 0; i < count; i++) {
				if (replicant_name(replicants[size_t(i)]) == name) {
					*error = B_OK;
					return i;
				}
			}
			return -1;
		default:
			return -1;
	}
}

// The replicant itself, got (its archive) or deleted; or, with a
// specifier after it, a property of it.
status_t answer_replicant(BShelf* shelf, PropertyRequest& request)
{
	status_t error;
	int32 index = find_replicant(shelf, request, &error);
	if (index < 0)
		return request.Refuse(error, "No such replicant");
	const ShelfReplicant* replicant = ShelfAccess::Replicants(shelf)[size_t(index)];
	if (request.index == 0) {
		if (request.message->what == B_DELETE_PROPERTY) {
			shelf->DeleteReplicant(index);
			return B_OK;
		}
		BMessage archive = current_archive(replicant);
		return request.reply.AddMessage("result", &archive);
	}
	request.Pop();
	status_t status;
	if (kReplicantProperties.Answer(replicant, request, &status))
		return status;
	std::string text = std::string("Didn't understand the specifier(s): a replicant has no property \"") +
		(request.property != NULL ? request.property : "") + "\" for this request";
	return request.Refuse(B_BAD_SCRIPT_SYNTAX, text.c_str());
}

status_t create_replicant(BShelf* shelf, PropertyRequest& request)
{
	BMessage archive;
	BPoint location(0, 0);
	status_t status = request.message->FindMessage("data", &archive);
	if (status == B_OK && request.message->HasPoint("location"))
		status = request.message->FindPoint("location", &location);
	if (status == B_OK)
		status = shelf->AddReplicant(&archive, location);
	if (status != B_OK)
		return request.Refuse(status, "The replicant could not be added");
	request.reply.AddInt32("error", B_OK);
	// A replicant that came as a zombie is still added; the reply says
	// what it is.
	request.reply.AddString("status", status_text(ShelfAccess::Replicants(shelf).back()));
	return B_OK;
}

const BPrivate::PropertyTable<BShelf> kShelfProperties(
	{
		{{"Replicant", {B_GET_PROPERTY, B_DELETE_PROPERTY},
			 {B_INDEX_SPECIFIER, B_REVERSE_INDEX_SPECIFIER, B_NAME_SPECIFIER, B_ID_SPECIFIER},
			 "The replicant's archive, or deletes it; \"ID\" and \"Name\" of it.", 0, {B_MESSAGE_TYPE}, {}, {}},
			&answer_replicant},
		{{"Replicant", {B_COUNT_PROPERTIES}, {B_DIRECT_SPECIFIER}, "The number of replicants.", 0, {B_INT32_TYPE}, {},
			 {}},
			[](BShelf* shelf, PropertyRequest& request) {
				return request.reply.AddInt32("result", shelf->CountReplicants());
			}},
		{{"Replicant", {B_CREATE_PROPERTY}, {B_DIRECT_SPECIFIER},
			 "Instantiates the archive in \"data\" at the point \"location\".", 0, {}, {}, {}},
			&create_replicant},
	},
	kReplicantProperties);

} // namespace

BHandler* BShelf::ResolveSpecifier(
	BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property)
{
	BHandler* target;
	if (kShelfProperties.Resolve(this, message, index, specifier, what, property, &target))
		return target;
	return BHandler::ResolveSpecifier(message, index, specifier, what, property);
}

status_t BShelf::GetSupportedSuites(BMessage* data)
{
	status_t status = kShelfProperties.AddSuite(data, "suite/vnd.Be-shelf");
	return status == B_OK ? BHandler::GetSupportedSuites(data) : status;
}

bool BShelf::_AnswerRequest(BMessage* message)
{
	// A create request may come with no specifier at all.
	if (message->what == B_CREATE_PROPERTY && BPrivate::current_property(message) == NULL) {
		PropertyRequest request(message);
		request.Send(create_replicant(this, request));
		return true;
	}
	return kShelfProperties.Answer(this, message);
}

namespace BPrivate {

status_t ShelfAccess::TryAgain(BShelf* shelf, BView* zombie)
{
	return shelf != NULL ? shelf->_TryAgain(shelf->IndexOf(zombie)) : B_BAD_VALUE;
}

const std::vector<ShelfReplicant*>& ShelfAccess::Replicants(const BShelf* shelf)
{
	return shelf->fData->replicants;
}

void ShelfAccess::ViewMoved(BShelf* shelf, BView* view)
{
	if (shelf != NULL && shelf->IndexOf(view) >= 0)
		shelf->_StoreChanged();
}

bool ShelfAccess::ReplicantChanged(BView* view)
{
	for (; view != NULL; view = view->Parent()) {
		BShelf* shelf = ViewAccess::Shelf(view->Parent());
		if (shelf != NULL && shelf->IndexOf(view) >= 0) {
			shelf->_StoreChanged();
			return true;
		}
	}
	return false;
}

} // namespace BPrivate

// Room for a later minor version.
void BShelf::_ReservedShelf1()
{}
void BShelf::_ReservedShelf2()
{}
void BShelf::_ReservedShelf3()
{}
