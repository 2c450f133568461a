#pragma once

#include <Handler.h>
#include <Point.h>

#include <string>
#include <vector>

class BDataIO;
class BMessage;
class BPositionIO;
class BView;

class BMessageRunner;

// A replicant tells its shelf that what its archive would hold has changed
// (a note's text typed, a colour chosen), so that the shelf writes its
// store as it does when a replicant comes: within a second, the changes of
// a burst written once. The replicant posts it to itself, or to any view
// of its own, and lets BView::MessageReceived have it:
//	Looper()->PostMessage(B_REPLICANT_CHANGED, this);
// A view on no shelf lets it go; a replicant that asks for nothing is
// saved only when it comes, goes or moves, and at the shelf's deletion.
enum { B_REPLICANT_CHANGED = '_RCH' };

namespace BPrivate {
class SetAsideNotes;
class ShelfStore;
struct SetAsideNote;
struct ShelfAccess;
struct ShelfData;
struct ShelfReplicant;
enum StoreWrite : int32;
} // namespace BPrivate

// Hosts replicants: views instantiated from archives, as children of one
// view of a window. The shelf is a handler of that window; the view hands it
// the archives dropped on it, and scripting reaches it as the "Shelf" of the
// view.
//
// The stream holds one flattened BMessage. The shelf reads it from the
// position the stream has when the shelf is made, and writes it at deletion
// from the position the stream has then (an owner that read from the start
// rewinds first); bytes before that position are left alone and bytes after
// the message are ignored. The stream is never truncated. The message:
//   what             'shlf'
//   "be:format"      int32 1
//   "be:replicant"   raw, one value per replicant in the shelf's order: the
//                    flattened archive of that replicant
//   "be:unreadable"  raw, optional: bytes the shelf found and could not read,
//                    a foreign or damaged stream or entry, kept to be written
//                    back as they came
//   "be:location"    point, one a replicant: where it stands
//   "be:key"         int64, one a replicant: what the shelf knows it by from
//                    one run to the next
//   "be:set_aside"   int32, one a replicant: 0, or why it is set aside (a
//                    signal number for a crash, -1 for a hang)
//   any other field  kept as it came and written back byte for byte
// A replicant whose code cannot be found or whose archive cannot be made
// into a view is a zombie: shown as a placeholder that says why when the
// shelf displays zombies, hidden otherwise, and its archive is written back
// byte for byte. Its "Status" says why ("zombie: ..."; "live" for a live
// one), and standard error says it once.
//
// A replicant is other programs' code. While the platform calls into it
// (its Instantiate, its hooks, its messages, on it and its children), the
// shelf notes which replicant runs. Should the process die of a crash there,
// the replicant is noted in "<store>.set-aside" beside a store file, and the
// next start restores it as a zombie set aside, which its handle's menu can
// "Try again"; a window's thread that stays in one replicant's code for 5
// seconds brings up an alert that waits, or sets the replicant aside and
// quits. A crash in the host's own code sets nothing aside.
// Nothing the stream held is dropped: the shelf writes back what it read.
// The message stays within B_MESSAGE_MAX_FLATTENED_SIZE, so it can always be
// read back: a replicant that would take it past that is refused. A damaged
// stream too large to be kept within it is never written over: a file is
// moved aside whole (its name and ".damaged-" and the time) and the shelf
// starts a fresh one in its place; another stream is left alone.
//
// A shelf in a window keeps its stream current: shortly after a replicant
// comes, goes or moves, or says it changed (B_REPLICANT_CHANGED; within a
// second, changes that come together written once), and at deletion. A stream that is a file is written into a
// new file beside it that is then renamed over it, so a program ended at any
// moment leaves the old store or the new one; the BFile is then open on the
// new file. Where the folder takes no new file, the file is written in
// place. A file opened for reading only is read and never written.
//
// The shelf must be deleted, with the window locked, before its view.
class B_EXPORT BShelf : public BHandler {
public:
	BShelf(BView* view, bool allowDrags = true, const char* shelfType = NULL);
	BShelf(BPositionIO* stream, BView* view, bool allowDrags = true, const char* shelfType = NULL);
	virtual ~BShelf();

	virtual void MessageReceived(BMessage* message);
	virtual BHandler* ResolveSpecifier(
		BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property);
	virtual status_t GetSupportedSuites(BMessage* data);

	// Writes the replicants into the stream from its current position and
	// seeks back there, so a later save, or the one at deletion, goes over
	// it; B_NO_INIT without a stream. A write that fails (a full disk)
	// leaves the old store as it was; its error is returned: in a file
	// through the new file beside it, in another stream by writing the
	// bytes past the old end first. B_NOT_ALLOWED when the stream holds
	// unreadable bytes too many to keep, B_PERMISSION_DENIED for a file
	// opened for reading only.
	status_t Save();

	void SetDisplaysZombies(bool displays);
	bool DisplaysZombies() const { return fDisplaysZombies; }
	void SetAllowsDragging(bool allows) { fAllowsDragging = allows; }
	bool AllowsDragging() const { return fAllowsDragging; }
	// When enforced, only archives whose "shelf_type" is the shelf's name
	// are taken.
	void SetTypeEnforced(bool enforced) { fTypeEnforced = enforced; }
	bool IsTypeEnforced() const { return fTypeEnforced; }

	// Instantiates the archive as a child of the view with its left top at
	// location (the view's coordinates). The archive stays the caller's.
	// B_NO_MEMORY when the store would grow past its bound, B_BAD_TYPE for an
	// archive of something that is no view.
	status_t AddReplicant(BMessage* archive, BPoint location);
	status_t DeleteReplicant(int32 index);
	status_t DeleteReplicant(BView* replicant);
	// The replicant whose archive has the same data.
	status_t DeleteReplicant(BMessage* archive);

	int32 CountReplicants() const;
	// view is NULL for a zombie that is not shown; loadStatus tells why a
	// zombie is one (B_OK for a live replicant). Returns NULL when the index
	// is out of range, else the replicant's archive as last saved.
	const BMessage* ReplicantAt(
		int32 index, BView** view = NULL, uint32* uniqueID = NULL, status_t* loadStatus = NULL) const;
	int32 IndexOf(const BView* replicant) const;
	int32 IndexOf(const BMessage* archive) const;
	int32 IndexOf(uint32 uniqueID) const;

	BView* View() const { return fView; }

private:
	friend struct BPrivate::ShelfAccess;

	BShelf(const BShelf&) = delete;
	BShelf& operator=(const BShelf&) = delete;

	void _Init(BView* view, bool allowDrags);
	void _Restore();
	// The replicants the stream holds, those the notes name set aside.
	void _ReadStore(const std::vector<BPrivate::SetAsideNote>& notes);
	// Writes every replicant into the store; those whose code runs learn
	// when the store holds them.
	status_t _WriteStore(BPrivate::StoreWrite write);
	// A replicant came, went or moved: the store is written soon.
	void _StoreChanged();
	status_t _AddReplicant(BPrivate::ShelfReplicant* replicant, bool fromStore, const BPoint* location);
	// Instantiates it, or makes it a zombie with its reason; stored tells
	// whether the store holds it already.
	status_t _BringToLife(BPrivate::ShelfReplicant* replicant, const BPoint* location, bool stored);
	status_t _TryAgain(int32 index);
	void _ShowZombie(BPrivate::ShelfReplicant* replicant);
	// Where the replicant stands, or stood when last shown.
	BPoint _LocationOf(const BPrivate::ShelfReplicant* replicant) const;
	void _RemoveAt(int32 index);
	bool _AnswerRequest(BMessage* message);

	BView* fView;
	// NULL without a stream.
	BPrivate::ShelfStore* fStore;
	// The replicants and what else the shelf holds, where it can grow.
	BPrivate::ShelfData* fData;
	// What the replicants' entries take in the store.
	size_t fEntriesSize;
	// Set while a write is due.
	BMessageRunner* fWriteRunner;
	// Where a crash or a hang of a replicant is noted; NULL without a store
	// file.
	BPrivate::SetAsideNotes* fNotes;
	uint32 fNextID;
	bool fDisplaysZombies;
	bool fAllowsDragging;
	bool fTypeEnforced;

private:
	// Room for the virtual methods a later minor version adds.
	virtual void _ReservedShelf1();
	virtual void _ReservedShelf2();
	virtual void _ReservedShelf3();
};
