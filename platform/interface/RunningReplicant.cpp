/*
 * Keeps a replicant's set-aside note ready in memory, so that recording a crash or a hang takes a
 * patched header and one write. SetUnstored and SetStored swap in a note with or without the
 * archive, and NoteSetAside writes whichever is current. The reference count decides when the
 * object goes, with the watch's lock held for the deletion.
 */
#include "interface/RunningReplicant.h"

#include "interface/ReplicantWatch.h"
#include "interface/SetAsideNotes.h"

#include <cerrno>
#include <cstring>
#include <sys/uio.h>
#include <unistd.h>

namespace BPrivate {

RunningReplicant::RunningReplicant(int notesFD, uint64 key, const std::string& name, const std::string& signature)
	: fReferences(1),
	  fNotesFD(notesFD),
	  fKey(key),
	  fName(name),
	  fSignature(signature),
	  fNote(SetAsideNotes::MakeNote(key, BPoint(0, 0), std::vector<char>()))
{}

void RunningReplicant::Release()
{
	if (fReferences.fetch_sub(1, std::memory_order_acq_rel) != 1)
		return;
	// The watch may have read it from a thread's slot just before: it goes
	// once the watch is past it.
	std::lock_guard<std::mutex> guard(ReplicantWatch::Lock());
	delete this;
}

bool RunningReplicant::TryAcquire()
{
	// A count of zero is not raised again, since Release may already be waiting for the watch's
	// lock to delete the object. A failed exchange reloads references, so the loop tests the fresh
	// count.
	int32 references = fReferences.load(std::memory_order_relaxed);
	while (references > 0) {
		if (fReferences.compare_exchange_weak(references, references + 1, std::memory_order_acquire))
			return true;
	}
	return false;
}

void RunningReplicant::SetUnstored(const std::vector<char>& archive, BPoint location)
{
	std::vector<char> note = SetAsideNotes::MakeNote(fKey, location, archive);
	// Declared after note, so the lock is let go before the old bytes are freed.
	std::lock_guard<std::mutex> guard(fNoteLock);
	fNote.swap(note);
}

void RunningReplicant::SetStored()
{
	if (fNote.size() == SetAsideNotes::kHeaderSize)
		return;
	std::vector<char> note = SetAsideNotes::MakeNote(fKey, BPoint(0, 0), std::vector<char>());
	std::lock_guard<std::mutex> guard(fNoteLock);
	fNote.swap(note);
}

void RunningReplicant::NoteNotResponding()
{
	std::lock_guard<std::mutex> guard(fNoteLock);
	NoteSetAside(kNotResponding);
}

void RunningReplicant::NoteSetAside(int32 reason) const
{
	if (fNotesFD < 0 || fNote.size() < SetAsideNotes::kHeaderSize)
		return;
	// The reason goes into a copy on the stack, which leaves fNote as it was.
	char header[SetAsideNotes::kHeaderSize];
	memcpy(header, fNote.data(), sizeof(header));
	memcpy(header + SetAsideNotes::kReasonOffset, &reason, sizeof(reason));
	iovec parts[2] = {
		{header, sizeof(header)}, {const_cast<char*>(fNote.data()) + sizeof(header), fNote.size() - sizeof(header)}};
	ssize_t written;
	do
		written = writev(fNotesFD, parts, parts[1].iov_len > 0 ? 2 : 1);
	while (written < 0 && errno == EINTR);
}

} // namespace BPrivate
