#include "interface/ShelfStore.h"

#include <DataIO.h>
#include <Errors.h>
#include <File.h>

#include "app/MessagePrivate.h"
#include "storage/StoreFile.h"
#include "support/StatusName.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BPrivate {

namespace {

const uint32 kStoreWhat = 'shlf';
const int32 kStoreFormat = 1;
const char* const kFormatField = "be:format";
const char* const kReplicantField = "be:replicant";
const char* const kUnreadableField = "be:unreadable";
// Where each replicant of kReplicantField stands, in the same order.
const char* const kLocationField = "be:location";
// Each replicant's key and whether it is set aside (int32: 0, a signal for
// a crash, -1 for a hang), in the same order.
const char* const kKeyField = "be:key";
const char* const kSetAsideField = "be:set_aside";
// The store's header and the headers of its own fields, with room to spare.
constexpr size_t kStoreOverhead = 256;

// Whether what was read is a store of ours: a field of ours with another
// type is none.
bool is_store(const BMessage& store, status_t read)
{
	type_code type;
	bool known = read == B_OK && store.what == kStoreWhat && store.GetInt32(kFormatField, 0) == kStoreFormat;
	for (const char* field : {kReplicantField, kUnreadableField}) {
		if (known && store.GetInfo(field, &type) == B_OK && type != B_RAW_TYPE)
			known = false;
	}
	return known;
}

bool newer(const struct stat& first, const struct stat& second)
{
	return first.st_mtim.tv_sec > second.st_mtim.tv_sec ||
		(first.st_mtim.tv_sec == second.st_mtim.tv_sec && first.st_mtim.tv_nsec > second.st_mtim.tv_nsec);
}

} // namespace

ShelfStore::ShelfStore(BPositionIO* stream)
	: fStream(stream),
	  fStart(stream->Position()),
	  fKeptFields(kStoreWhat),
	  fUnreadableSize(0),
	  fWriteStatus(B_OK),
	  fToldFailure(false)
{
	BFile* file = dynamic_cast<BFile*>(fStream);
	if (file != NULL && file->InitCheck() != B_OK) {
		// Whoever failed to open it knows why: nothing is read or written.
		fWriteStatus = file->InitCheck();
		fToldFailure = true;
	} else if (file != NULL) {
		fPath = file_path(file);
		// Opened once: every write goes into this folder, whatever is
		// swapped in for it later.
		size_t slash = fPath.rfind('/');
		if (slash != std::string::npos) {
			fFolder.Reset(open(slash == 0 ? "/" : fPath.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
			fName = fPath.substr(slash + 1);
		}
		if (!fFolder.IsValid())
			fPath.clear();
		// Whoever opened it for reading only keeps it as it is.
		if (!file->IsWritable()) {
			fWriteStatus = B_PERMISSION_DENIED;
			fprintf(stderr, "shelf: the store %s can be read but not written: changes to it will not be kept\n",
				fPath.empty() ? "(unnamed)" : fPath.c_str());
		}
	}
}

void ShelfStore::Read(std::vector<StoredReplicant>* replicants)
{
	BMessage store;
	bool known = is_store(store, store.Unflatten(fStream));
	// Where the store's folder took no new file, its latest set is in the
	// state folder: taken when it is newer, or the store could not be read
	// (a write in place cut short).
	BMessage copy;
	std::string copyPath = fPath.empty() ? std::string() : state_copy_path(fPath);
	struct stat copyInfo, storeInfo;
	if (!copyPath.empty() && lstat(copyPath.c_str(), &copyInfo) == 0 && S_ISREG(copyInfo.st_mode) &&
		static_cast<BFile*>(fStream)->GetStat(&storeInfo) == B_OK && (!known || newer(copyInfo, storeInfo))) {
		BFile file(copyPath.c_str(), B_READ_ONLY);
		if (file.InitCheck() == B_OK && is_store(copy, copy.Unflatten(&file))) {
			store = copy;
			known = true;
		}
	}
	if (!known) {
		_KeepForeign();
		return;
	}

	const void* data;
	ssize_t size;
	for (int32 i = 0; store.FindData(kReplicantField, B_RAW_TYPE, i, &data, &size) == B_OK; i++) {
		StoredReplicant replicant;
		const char* bytes = static_cast<const char*>(data);
		replicant.flat.assign(bytes, bytes + size);
		if (replicant.archive.Unflatten(bytes, size) != B_OK) {
			// Kept as it came, to be written back; it is no replicant.
			fUnreadableSize += sizeof(uint32) + replicant.flat.size();
			fUnreadable.push_back(std::move(replicant.flat));
			continue;
		}
		replicant.located = store.FindPoint(kLocationField, i, &replicant.location) == B_OK;
		int64 key = 0;
		if (store.FindInt64(kKeyField, i, &key) == B_OK)
			replicant.key = uint64(key);
		store.FindInt32(kSetAsideField, i, &replicant.setAside);
		replicants->push_back(std::move(replicant));
	}
	for (int32 i = 0; store.FindData(kUnreadableField, B_RAW_TYPE, i, &data, &size) == B_OK; i++) {
		const char* bytes = static_cast<const char*>(data);
		fUnreadable.emplace_back(bytes, bytes + size);
		fUnreadableSize += sizeof(uint32) + size_t(size);
	}
	fKeptFields = store;
	for (const char* field :
		{kFormatField, kReplicantField, kUnreadableField, kLocationField, kKeyField, kSetAsideField})
		fKeptFields.RemoveName(field);
}

void ShelfStore::_KeepForeign()
{
	// A foreign or damaged stream: its bytes are kept whole. A file goes
	// aside whole, and a fresh store takes its place; another stream keeps
	// them inside, so writing the shelf back loses none of them, and more
	// than a store can hold are never written over.
	off_t size = 0;
	if (fStream->GetSize(&size) != B_OK || size <= fStart)
		return;
	std::string aside;
	if (fWriteStatus == B_OK && !fPath.empty() && move_aside_at(fFolder.Get(), fName, &aside) == B_OK) {
		fprintf(
			stderr, "shelf: the store %s holds no store of ours; it was moved to %s\n", fPath.c_str(), aside.c_str());
		fStream->Seek(fStart, SEEK_SET);
		bool stored;
		Report(Write({}, kSaveStore, &stored));
		return;
	}
	if (size - fStart > off_t(B_MESSAGE_MAX_FLATTENED_SIZE - kStoreOverhead)) {
		fWriteStatus = B_NOT_ALLOWED;
		fprintf(stderr, "shelf: the store is damaged and too large to keep; it will not be written over\n");
		return;
	}
	std::vector<char> bytes(static_cast<size_t>(size - fStart));
	ssize_t read = fStream->ReadAt(fStart, bytes.data(), bytes.size());
	if (read < 0 || size_t(read) != bytes.size()) {
		fWriteStatus = read < 0 ? status_t(read) : B_IO_ERROR;
		return;
	}
	fUnreadableSize += sizeof(uint32) + bytes.size();
	fUnreadable.push_back(std::move(bytes));
}

// The store in bytes: with what each replicant would save now when now is
// true, else with what each last saved.
status_t ShelfStore::_Flatten(const std::vector<ReplicantToStore>& replicants, bool now, std::vector<char>* out) const
{
	BMessage store(fKeptFields);
	store.what = kStoreWhat;
	status_t status = store.AddInt32(kFormatField, kStoreFormat);
	for (const ReplicantToStore& replicant : replicants) {
		if (status != B_OK)
			break;
		const std::vector<char>& bytes = now && !replicant.now.empty() ? replicant.now : *replicant.saved;
		status = store.AddData(kReplicantField, B_RAW_TYPE, bytes.data(), ssize_t(bytes.size()), false);
		if (status == B_OK)
			status = store.AddPoint(kLocationField, replicant.location);
		if (status == B_OK)
			status = store.AddInt64(kKeyField, int64(replicant.key));
		if (status == B_OK)
			status = store.AddInt32(kSetAsideField, replicant.setAside);
	}
	for (const std::vector<char>& bytes : fUnreadable) {
		if (status != B_OK)
			break;
		status = store.AddData(kUnreadableField, B_RAW_TYPE, bytes.data(), ssize_t(bytes.size()), false);
	}
	if (status != B_OK)
		return status;
	ssize_t size = store.FlattenedSize();
	if (size < 0 || size_t(size) > B_MESSAGE_MAX_FLATTENED_SIZE)
		return B_NO_MEMORY;
	return flatten_message(store, out);
}

size_t ShelfStore::EntrySize(size_t archiveBytes)
{
	return sizeof(uint32) + sizeof(BPoint) + sizeof(int64) + sizeof(int32) + archiveBytes;
}

size_t ShelfStore::BareSize(size_t entriesSize)
{
	return kStoreOverhead + entriesSize;
}

size_t ShelfStore::Size(size_t entriesSize) const
{
	return BareSize(entriesSize) + size_t(fKeptFields.FlattenedSize()) + fUnreadableSize;
}

status_t ShelfStore::Write(const std::vector<ReplicantToStore>& replicants, StoreWrite write, bool* stored)
{
	*stored = false;
	if (write == kLastStoreWrite)
		return _Write(replicants, true, stored);
	off_t position = fStream->Position();
	if (write == kSaveStoreFromStart)
		fStream->Seek(fStart, SEEK_SET);
	off_t start = fStream->Position();
	status_t status = _Write(replicants, false, stored);
	// Saved again, or at the end, the store goes over this one.
	fStream->Seek(write == kSaveStoreFromStart ? position : start, SEEK_SET);
	return status;
}

status_t ShelfStore::_Write(const std::vector<ReplicantToStore>& replicants, bool last, bool* stored)
{
	if (fWriteStatus != B_OK)
		return fWriteStatus;
	std::vector<char> bytes;
	// Replicants that grew since they came may not all fit as they are now;
	// then each goes as it last saved, which was bounded when it came.
	status_t status = _Flatten(replicants, true, &bytes);
	if (status == B_NO_MEMORY)
		status = _Flatten(replicants, false, &bytes);
	if (status != B_OK)
		return status;

	off_t start = fStream->Position();
	if (start < 0)
		return B_IO_ERROR;
	if (fPath.empty()) {
		status = _WriteInPlace(bytes, start);
		*stored = status == B_OK;
		return status;
	}
	status = replace_file_at(static_cast<BFile*>(fStream), fFolder.Get(), fName, start, bytes.data(), bytes.size());
	if (status == B_OK) {
		fStream->Seek(start + off_t(bytes.size()), SEEK_SET);
		*stored = true;
		// A copy kept while the folder took no new file is old now.
		unlink(state_copy_path(fPath).c_str());
	}
	if (status != B_PERMISSION_DENIED)
		return status;
	// A folder that takes no new file: the set goes into a file of its own
	// in the user's state folder, renamed into place there, which the next
	// start takes. The store is written in place at the last write only,
	// after that copy, which stands in for it should the write in place be
	// cut short.
	status = write_state_copy(fPath, bytes.data(), bytes.size());
	*stored = status == B_OK;
	if (!last)
		return status;
	status = _WriteInPlace(bytes, start);
	if (status == B_OK) {
		// Synced before the copy goes: the store holds the set alone then.
		static_cast<BFile*>(fStream)->Sync();
		unlink(state_copy_path(fPath).c_str());
		*stored = true;
	}
	return status;
}

status_t ShelfStore::_WriteInPlace(const std::vector<char>& bytes, off_t start)
{
	// What goes past the old end is written first: should that fail, the
	// file is cut back and the old store is left as it was. What then goes
	// over the old bytes takes no new room.
	off_t oldSize = 0;
	if (fStream->GetSize(&oldSize) != B_OK)
		return B_IO_ERROR;
	size_t inPlace = size_t(std::clamp<off_t>(oldSize - start, 0, off_t(bytes.size())));
	if (inPlace < bytes.size()) {
		size_t rest = bytes.size() - inPlace;
		ssize_t written = fStream->WriteAt(start + off_t(inPlace), bytes.data() + inPlace, rest);
		if (written < 0 || size_t(written) != rest) {
			fStream->SetSize(oldSize);
			return written < 0 ? status_t(written) : B_DEVICE_FULL;
		}
	}
	ssize_t written = inPlace > 0 ? fStream->WriteAt(start, bytes.data(), inPlace) : 0;
	if (written < 0 || size_t(written) != inPlace)
		return written < 0 ? status_t(written) : B_IO_ERROR;
	fStream->Seek(start + off_t(bytes.size()), SEEK_SET);
	return B_OK;
}

// Told once: a store that cannot be written fails alike at every change.
void ShelfStore::Report(status_t status)
{
	if (status == B_OK || status == B_PERMISSION_DENIED || fToldFailure)
		return;
	fToldFailure = true;
	fprintf(stderr, "shelf: the store was not written: %s\n", status_name(status).c_str());
}

} // namespace BPrivate
