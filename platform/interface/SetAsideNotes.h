#pragma once

#include <Point.h>
#include <SupportDefs.h>

#include "kernel/FileDescriptor.h"

#include <string>
#include <vector>

namespace BPrivate {

// Why a replicant was set aside, as a shelf's store keeps it for each
// replicant: 0 for none, a signal number for a crash, kNotResponding for a
// hang.
enum { kNotSetAside = 0, kNotResponding = -1 };

// What one run noted of a replicant it set aside: the key the store knows it
// by and, for one the store did not hold yet, its archive and place.
struct SetAsideNote {
	uint64 key = 0;
	int32 reason = kNotSetAside;
	BPoint location;
	std::vector<char> archive;
};

// The file beside a shelf's store ("<store>.set-aside") into which a run
// notes the replicant whose code crashed or hung it, kept open from the
// shelf's start so a crash handler writes with one call and nothing else.
// The next start reads the notes, sets those replicants aside in the store,
// and clears the file once the store holds them.
class SetAsideNotes {
public:
	explicit SetAsideNotes(const std::string& storePath);
	~SetAsideNotes();

	// -1 when the file could not be opened: nothing is noted.
	int FD() const { return fFD.Get(); }

	// What earlier runs noted; a note cut short or damaged is passed over.
	void Read(std::vector<SetAsideNote>* notes) const;
	void Clear();

	// A note's bytes, made before they may be needed; the reason goes in at
	// kReasonOffset when it is written.
	static std::vector<char> MakeNote(uint64 key, BPoint location, const std::vector<char>& archive);
	static constexpr size_t kReasonOffset = 16;
	static constexpr size_t kHeaderSize = 32;

	static std::string PathFor(const std::string& storePath);

private:
	SetAsideNotes(const SetAsideNotes&) = delete;
	SetAsideNotes& operator=(const SetAsideNotes&) = delete;

	FileDescriptor fFD;
};

} // namespace BPrivate
