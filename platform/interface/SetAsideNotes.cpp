#include "interface/SetAsideNotes.h"

#include <Message.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BPrivate {

namespace {

// A note: magic, its whole size, the key, the reason, the place, the size of
// the archive that follows (0 for none); little-endian, as the machine is.
struct NoteHeader {
	uint32 magic;
	uint32 size;
	uint64 key;
	int32 reason;
	float x;
	float y;
	uint32 archiveSize;
};
static_assert(sizeof(NoteHeader) == SetAsideNotes::kHeaderSize);
static_assert(offsetof(NoteHeader, reason) == SetAsideNotes::kReasonOffset);

constexpr uint32 kNoteMagic = 'rSAN';
// More than a store can hold is no note of ours.
constexpr off_t kMaxNotesSize = off_t(B_MESSAGE_MAX_FLATTENED_SIZE) * 2;

} // namespace

std::string SetAsideNotes::PathFor(const std::string& storePath)
{
	return storePath + ".set-aside";
}

SetAsideNotes::SetAsideNotes(const std::string& storePath)
{
	if (storePath.empty())
		return;
	// Made as the store is, under the umask; never through a link, and
	// never a FIFO that would hold the start.
	fFD.Reset(
		open(PathFor(storePath).c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666));
	struct stat info;
	if (fFD.IsValid() && (fstat(fFD.Get(), &info) != 0 || !S_ISREG(info.st_mode)))
		fFD.Reset();
}

SetAsideNotes::~SetAsideNotes()
{}

std::vector<char> SetAsideNotes::MakeNote(uint64 key, BPoint location, const std::vector<char>& archive)
{
	NoteHeader header = {kNoteMagic, uint32(kHeaderSize + archive.size()), key, kNotSetAside, location.x, location.y,
		uint32(archive.size())};
	std::vector<char> note(kHeaderSize + archive.size());
	memcpy(note.data(), &header, kHeaderSize);
	if (!archive.empty())
		memcpy(note.data() + kHeaderSize, archive.data(), archive.size());
	return note;
}

void SetAsideNotes::Read(std::vector<SetAsideNote>* notes) const
{
	notes->clear();
	struct stat info;
	if (!fFD.IsValid() || fstat(fFD.Get(), &info) != 0 || info.st_size <= 0 || info.st_size > kMaxNotesSize)
		return;
	std::vector<char> bytes(size_t(info.st_size));
	size_t got = 0;
	while (got < bytes.size()) {
		ssize_t read = pread(fFD.Get(), bytes.data() + got, bytes.size() - got, off_t(got));
		if (read < 0 && errno == EINTR)
			continue;
		if (read <= 0)
			break;
		got += size_t(read);
	}
	size_t at = 0;
	while (at + kHeaderSize <= got) {
		NoteHeader header;
		memcpy(&header, bytes.data() + at, kHeaderSize);
		if (header.magic != kNoteMagic || header.size < kHeaderSize || header.size > got - at ||
			header.archiveSize != header.size - kHeaderSize)
			break;
		SetAsideNote note;
		note.key = header.key;
		note.reason = header.reason;
		note.location = BPoint(header.x, header.y);
		const char* archive = bytes.data() + at + kHeaderSize;
		note.archive.assign(archive, archive + header.archiveSize);
		if (note.reason != kNotSetAside)
			notes->push_back(std::move(note));
		at += header.size;
	}
}

void SetAsideNotes::Clear()
{
	// Notes that stay are read again at the next start and applied again,
	// which changes nothing.
	if (fFD.IsValid() && ftruncate(fFD.Get(), 0) != 0)
		fprintf(stderr, "shelf: the notes of replicants set aside could not be cleared: %s\n", strerror(errno));
}

} // namespace BPrivate
