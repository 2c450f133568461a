#pragma once

#include <Message.h>
#include <Point.h>

#include "interface/SetAsideNotes.h"
#include "kernel/FileDescriptor.h"

#include <string>
#include <sys/types.h>
#include <vector>

class BPositionIO;

namespace BPrivate {

// One replicant as a store held it.
struct StoredReplicant {
	BMessage archive;
	// The bytes it came as.
	std::vector<char> flat;
	// A store written before places, keys or setting aside were kept has
	// none.
	bool located = false;
	BPoint location;
	uint64 key = 0;
	int32 setAside = kNotSetAside;
};

// One replicant as a write puts it in: its archive as it would save now,
// or as it last saved where there is none now or the store would grow past
// its bound with what each would save now.
struct ReplicantToStore {
	std::vector<char> now;
	const std::vector<char>* saved = NULL;
	BPoint location;
	uint64 key = 0;
	int32 setAside = kNotSetAside;
};

// Which write: a save from the stream's position, which seeks back there so
// a later one goes over it; the same from where the stream stood when the
// store was made, the stream's position kept; the last, at the shelf's end,
// which alone goes into the stream in place where its folder takes no new
// file.
enum StoreWrite : int32 { kSaveStore, kSaveStoreFromStart, kLastStoreWrite };

// A shelf's store: the message its stream holds (<Shelf.h> says what it
// holds), read back, and written so that a program ended at any moment
// leaves the old set or the new one: a file is written beside itself and
// renamed over, and where its folder takes no new file the set goes into a
// file of its own in the user's state folder, taken at the next start.
// Nothing the stream held is lost: fields of no replicant and entries that
// cannot be read are written back as they came, a file that holds no store
// of ours is moved aside whole, and a damaged stream too large to keep is
// never written over.
class ShelfStore {
public:
	// A file opened for reading only is read and never written; one that
	// failed to open is neither.
	explicit ShelfStore(BPositionIO* stream);

	// The replicants the stream holds from where it stood when the store
	// was made, in order; the state folder's set when it is newer, or the
	// stream's cannot be read.
	void Read(std::vector<StoredReplicant>* replicants);
	// *stored tells whether the set is kept from now on, in the stream or
	// in the state folder, whatever the status says.
	status_t Write(const std::vector<ReplicantToStore>& replicants, StoreWrite write, bool* stored);

	// What one replicant's entries take in the store: its archive, as it
	// last saved, its place, key and mark.
	static size_t EntrySize(size_t archiveBytes);
	// What the store takes with replicants' entries of that size; bare,
	// without what it kept of the stream.
	size_t Size(size_t entriesSize) const;
	static size_t BareSize(size_t entriesSize);
	// Says on standard error, once, that a write failed.
	void Report(status_t status);

	// The file the stream is, links resolved; "" for any other stream.
	const std::string& Path() const { return fPath; }
	// B_OK, or why the stream must not be written over.
	status_t WriteStatus() const { return fWriteStatus; }

private:
	ShelfStore(const ShelfStore&) = delete;
	ShelfStore& operator=(const ShelfStore&) = delete;

	// Takes what the stream held as unreadable bytes, or moves the file
	// aside and starts a fresh store in its place.
	void _KeepForeign();
	status_t _Flatten(const std::vector<ReplicantToStore>& replicants, bool now, std::vector<char>* bytes) const;
	status_t _Write(const std::vector<ReplicantToStore>& replicants, bool last, bool* stored);
	status_t _WriteInPlace(const std::vector<char>& bytes, off_t start);

	BPositionIO* fStream;
	off_t fStart;
	// Fields of the store the shelf does not know, written back as they
	// came, and entries that could not be read.
	BMessage fKeptFields;
	std::vector<std::vector<char>> fUnreadable;
	// What those take in the store.
	size_t fUnreadableSize;
	status_t fWriteStatus;
	std::string fPath;
	// The file's folder, opened once, and its name there.
	FileDescriptor fFolder;
	std::string fName;
	// Standard error has told of a write that failed.
	bool fToldFailure;
};

} // namespace BPrivate
