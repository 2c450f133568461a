#pragma once

#include <image.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class BArchivable;

namespace BPrivate {

// A file mapped into a team with at least one executable mapping, as
// /proc/<pid>/maps shows it; device and node are the kernel's view there.
struct MappedImage {
	std::string path;
	dev_t device = 0;
	ino_t node = 0;
	uintptr_t text = 0;
	uintptr_t data = 0;
	uint64 textSize = 0;
	uint64 dataSize = 0;
	// Every range [first, second) of the file's mappings.
	std::vector<std::pair<uintptr_t, uintptr_t>> ranges;
};

// Which image an id names: the team (with its start time, so a reused pid
// is another team) and the mapped file.
struct ImageKey {
	team_id team = -1;
	uint64 teamStart = 0;
	std::string path;
	dev_t device = 0;
	ino_t node = 0;

	bool operator<(const ImageKey& other) const;
};

// Every image id this process handed out, and the add-ons it loaded. Ids are
// never reused, so an id stays the same for the life of the process.
class B_PRIVATE_EXPORT ImageList {
public:
	static ImageList& Default();

	// The team's images, the executable first, with their ids and types.
	// B_BAD_TEAM_ID for a team that is not there or not the user's.
	status_t ReadTeam(team_id team, std::vector<image_info>* images, std::vector<MappedImage>* mapped = NULL,
		uint64* teamStart = NULL);
	// The team of an id, and the info of that image while it is mapped.
	status_t GetInfo(image_id id, image_info* info, MappedImage* mapped = NULL);
	bool FindKey(image_id id, ImageKey* key) const;

	// Add-ons of this team. AddAddOn takes over one reference to the handle.
	image_id AddAddOn(void* handle, const MappedImage& image);
	// Takes one load of the add-on away and gives the handle to close for
	// it. B_BAD_IMAGE_ID for what is not an add-on of ours, B_BUSY when
	// requireIdle and objects instantiated from it live.
	status_t RemoveAddOn(image_id id, bool requireIdle, void** handle);
	// The add-on with that device and node, if this team loaded it.
	image_id FindAddOn(dev_t device, ino_t node) const;
	void* AddOnHandle(image_id id) const;

	void* FindAddOnSymbol(const char* name, image_id* image) const;
	// The symbol as that add-on itself defines it, not one of its
	// dependencies.
	void* FindAddOnSymbolIn(image_id image, const char* name) const;
	image_id AddOnForAddress(const void* address) const;

	void NoteObject(const BArchivable* object, image_id image);
	void ForgetObject(const BArchivable* object);
	int32 CountObjects(image_id image) const;

	static team_id CurrentTeam();
	// team as given, with 0 for this team.
	static team_id Resolve(team_id team);
	// The file mappings of a team, in address order.
	static status_t ReadMappings(team_id team, std::vector<MappedImage>* images, uint64* teamStart);

private:
	struct AddOn {
		void* handle;
		int32 loads;
		dev_t device;
		ino_t node;
		std::vector<std::pair<uintptr_t, uintptr_t>> ranges;
	};

	image_id _IdFor(const ImageKey& key);
	// Forgets the team's images that are not listed now (all of them for a
	// teamStart of 0, a team that could not be read), our add-ons aside.
	void _ForgetGoneLocked(team_id team, uint64 teamStart, std::vector<image_id> listed);
	image_id _FindAddOnLocked(dev_t device, ino_t node) const;
	int32 _CountObjectsLocked(image_id image) const;

	mutable std::mutex fLock;
	image_id fNextId = 1;
	std::map<ImageKey, image_id> fIds;
	std::unordered_map<image_id, ImageKey> fKeys;
	// In load order, so a symbol is looked up as the add-ons came.
	std::vector<image_id> fAddOnOrder;
	std::unordered_map<image_id, AddOn> fAddOns;
	std::unordered_map<const BArchivable*, image_id> fObjects;
	std::atomic<int32> fObjectCount{0};
};

// For the kits above, archiving and a class's type information:
// instantiate_object finds a class's Instantiate in the add-ons too (they
// are loaded with local symbols), and tells which add-on an object came
// from; ~BArchivable forgets it. A remote unload is refused while such an
// object lives.
B_PRIVATE_EXPORT void* find_add_on_symbol(const char* name, image_id* image);
void* find_add_on_symbol_in(image_id image, const char* name);
B_PRIVATE_EXPORT image_id add_on_for_address(const void* address);
B_PRIVATE_EXPORT void note_object_from_add_on(const BArchivable* object, image_id image);
B_PRIVATE_EXPORT void forget_object(const BArchivable* object);

// load_add_on that says why a library could not be loaded, in the loader's
// own words where the loader refused it ("undefined symbol: ...").
image_id load_add_on(const char* path, std::string* error);

// This process's executable, as the kernel links it; empty when unreadable.
std::string own_executable();

} // namespace BPrivate
