#include "kernel/ImageList.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <tuple>
#include <unistd.h>

namespace BPrivate {

namespace {

std::string team_folder(team_id team)
{
	return "/proc/" + std::to_string(team);
}

// The path the kernel links for a team's executable; empty when unreadable.
std::string team_executable(team_id team)
{
	char path[PATH_MAX];
	// readlink writes no terminator, so one byte is kept free for it. For a deleted executable the
	// kernel adds the same suffix here as in maps, so the comparison in ReadTeam still matches.
	ssize_t length = readlink((team_folder(team) + "/exe").c_str(), path, sizeof(path) - 1);
	if (length <= 0)
		return std::string();
	path[length] = '\0';
	return path;
}

// Another team counts only when it is a process (not a thread of one) of
// the same user.
bool is_users_team(team_id team)
{
	std::ifstream status(team_folder(team) + "/status");
	if (!status)
		return false;
	bool processMatches = false;
	bool userMatches = false;
	std::string line;
	while (std::getline(status, line)) {
		// /proc also opens for a thread id, but Tgid then names its process: thread 1205 of
		// process 1200 shows 1200 and is refused.
		if (line.compare(0, 5, "Tgid:") == 0) {
			processMatches = atol(line.c_str() + 5) == team;
		} else if (line.compare(0, 4, "Uid:") == 0) {
			// The line lists the real, effective, saved and filesystem ids in that order; the real
			// one decides.
			std::istringstream ids(line.substr(4));
			long realUser = -1;
			ids >> realUser;
			userMatches = realUser == long(getuid());
		}
	}
	return processMatches && userMatches;
}

// The team's start time in clock ticks since boot; 0 when unreadable.
uint64 team_start(team_id team)
{
	std::ifstream file(team_folder(team) + "/stat");
	std::string stat;
	std::getline(file, stat);
	// The command name may hold spaces and parentheses: fields are counted
	// after its closing one, where the state is the third field.
	size_t close = stat.rfind(')');
	if (close == std::string::npos)
		return 0;
	std::istringstream fields(stat.substr(close + 1));
	std::string field;
	// Counting starts at 3, the state, so field 22 is the twentieth word after the parenthesis.
	for (int index = 3; index <= 22 && fields >> field; index++) {
		if (index == 22)
			return strtoull(field.c_str(), NULL, 10);
	}
	return 0;
}

// One line of the maps file. The range is half open: end is the first address after the mapping.
struct Mapping {
	uintptr_t start;
	uintptr_t end;
	bool writable;
	bool executable;
	dev_t device;
	ino_t node;
	std::string path;
};

bool parse_mapping(const std::string& line, Mapping* mapping)
{
	unsigned long long start, end, offset, node;
	unsigned int major, minor;
	char permissions[8];
	int pathStart = 0;
	// The %n is not counted in the result, so 7 means that everything up to the inode was read. It
	// marks where the path begins; taking the rest of the line from there keeps paths with spaces
	// whole, and an anonymous mapping gets an empty path.
	if (sscanf(line.c_str(), "%llx-%llx %7s %llx %x:%x %llu %n", &start, &end, permissions, &offset, &major, &minor,
			&node, &pathStart) < 7)
		return false;
	mapping->start = uintptr_t(start);
	mapping->end = uintptr_t(end);
	mapping->writable = strchr(permissions, 'w') != NULL;
	mapping->executable = strchr(permissions, 'x') != NULL;
	mapping->device = makedev(major, minor);
	mapping->node = ino_t(node);
	mapping->path = pathStart > 0 && size_t(pathStart) <= line.size() ? line.substr(pathStart) : std::string();
	return true;
}

} // namespace

bool ImageKey::operator<(const ImageKey& other) const
{
	// The start time is part of the key, so a pid used again by a later process does not inherit
	// the ids of the earlier one.
	return std::tie(team, teamStart, device, node, path) <
		std::tie(other.team, other.teamStart, other.device, other.node, other.path);
}

ImageList& ImageList::Default()
{
	// Never deleted, so objects destroyed while the process exits can still call ForgetObject.
	static ImageList* list = new ImageList;
	return *list;
}

team_id ImageList::CurrentTeam()
{
	return team_id(getpid());
}

team_id ImageList::Resolve(team_id team)
{
	return team == B_CURRENT_TEAM ? CurrentTeam() : team;
}

status_t ImageList::ReadMappings(team_id team, std::vector<MappedImage>* images, uint64* teamStart)
{
	team = Resolve(team);
	if (team <= 0 || (team != CurrentTeam() && !is_users_team(team)))
		return B_BAD_TEAM_ID;
	std::ifstream maps(team_folder(team) + "/maps");
	if (!maps)
		return B_BAD_TEAM_ID;
	uint64 start = team_start(team);
	if (start == 0)
		return B_BAD_TEAM_ID;

	// One image per mapped file; pseudo mappings ([vdso], [heap]) and
	// anonymous ones have no inode, and a file without executable mappings
	// (a font, the locale archive) is data, not an image.
	std::vector<MappedImage> found;
	std::vector<bool> executable;
	std::map<std::tuple<uint64, uint64, std::string>, size_t> byFile;
	std::string line;
	Mapping mapping;
	while (std::getline(maps, line)) {
		if (!parse_mapping(line, &mapping) || mapping.node == 0 || mapping.path.empty() || mapping.path[0] != '/')
			continue;
		// By file, so that a team with many mappings costs one pass.
		auto [slot, added] = byFile.try_emplace(
			std::make_tuple(uint64(mapping.device), uint64(mapping.node), mapping.path), found.size());
		if (added) {
			MappedImage image;
			image.path = mapping.path;
			image.device = mapping.device;
			image.node = mapping.node;
			image.text = mapping.start;
			found.push_back(std::move(image));
			executable.push_back(false);
		}
		auto image = found.begin() + ptrdiff_t(slot->second);
		uint64 size = mapping.end - mapping.start;
		if (mapping.writable) {
			if (image->data == 0 || mapping.start < image->data)
				image->data = mapping.start;
			image->dataSize += size;
		} else {
			image->textSize += size;
		}
		image->text = std::min(image->text, mapping.start);
		image->ranges.emplace_back(mapping.start, mapping.end);
		if (mapping.executable)
			executable[image - found.begin()] = true;
	}

	images->clear();
	for (size_t i = 0; i < found.size(); i++) {
		if (executable[i])
			images->push_back(std::move(found[i]));
	}
	if (teamStart != NULL)
		*teamStart = start;
	return B_OK;
}

status_t ImageList::ReadTeam(
	team_id team, std::vector<image_info>* images, std::vector<MappedImage>* mapped, uint64* teamStart)
{
	team = Resolve(team);
	std::vector<MappedImage> found;
	uint64 start = 0;
	status_t status = ReadMappings(team, &found, &start);
	if (status != B_OK) {
		std::lock_guard<std::mutex> guard(fLock);
		_ForgetGoneLocked(team, 0, {});
		return status;
	}

	// The executable first; without a readable link, the lowest mapping
	// is the executable's.
	std::string exe = team_executable(team);
	size_t appIndex = 0;
	if (!exe.empty()) {
		for (size_t i = 0; i < found.size(); i++) {
			if (found[i].path == exe) {
				appIndex = i;
				break;
			}
		}
	}
	if (!found.empty() && appIndex != 0)
		std::rotate(found.begin(), found.begin() + appIndex, found.begin() + appIndex + 1);

	bool own = team == CurrentTeam();
	images->clear();
	images->reserve(found.size());
	std::lock_guard<std::mutex> guard(fLock);
	for (size_t i = 0; i < found.size(); i++) {
		const MappedImage& image = found[i];
		ImageKey key;
		key.team = team;
		key.teamStart = start;
		key.path = image.path;
		key.device = image.device;
		key.node = image.node;

		image_info info = {};
		info.id = _IdFor(key);
		if (i == 0)
			info.type = B_APP_IMAGE;
		else if (own && _FindAddOnLocked(image.device, image.node) >= 0)
			info.type = B_ADD_ON_IMAGE;
		else
			info.type = B_LIBRARY_IMAGE;
		info.sequence = int32(i);
		info.init_order = int32(i);
		info.device = image.device;
		info.node = image.node;
		strncpy(info.name, image.path.c_str(), sizeof(info.name) - 1);
		info.text = reinterpret_cast<void*>(image.text);
		info.data = reinterpret_cast<void*>(image.data);
		info.text_size = int32(std::min<uint64>(image.textSize, INT32_MAX));
		info.data_size = int32(std::min<uint64>(image.dataSize, INT32_MAX));
		images->push_back(info);
	}
	std::vector<image_id> listed;
	listed.reserve(images->size());
	for (const image_info& info : *images)
		listed.push_back(info.id);
	_ForgetGoneLocked(team, start, std::move(listed));
	if (mapped != NULL)
		*mapped = std::move(found);
	if (teamStart != NULL)
		*teamStart = start;
	return B_OK;
}

void ImageList::_ForgetGoneLocked(team_id team, uint64 teamStart, std::vector<image_id> listed)
{
	// A team whose libraries come and go, each a new file, would otherwise
	// leave a record of every one it ever had. The same file mapped again
	// is the same image, so only a record that can never be met again goes:
	// of a team that ended, or of a file that is no longer there.
	std::sort(listed.begin(), listed.end());
	for (auto entry = fKeys.begin(); entry != fKeys.end();) {
		const ImageKey& key = entry->second;
		bool gone = false;
		if (key.team != team || fAddOns.find(entry->first) != fAddOns.end())
			gone = false;
		else if (key.teamStart != teamStart || teamStart == 0)
			gone = true;
		else if (!std::binary_search(listed.begin(), listed.end(), entry->first)) {
			struct stat file;
			gone = stat(key.path.c_str(), &file) != 0 || file.st_ino != key.node;
		}
		if (gone) {
			fIds.erase(key);
			entry = fKeys.erase(entry);
		} else
			++entry;
	}
}

status_t ImageList::GetInfo(image_id id, image_info* info, MappedImage* mapped)
{
	ImageKey key;
	// FindKey has released fLock by the time it returns; ReadTeam takes it again, and the mutex is
	// not recursive.
	if (!FindKey(id, &key))
		return B_BAD_IMAGE_ID;
	std::vector<image_info> images;
	std::vector<MappedImage> found;
	uint64 start = 0;
	// A team that is gone, or whose pid now names another process, no
	// longer has the image.
	if (ReadTeam(key.team, &images, &found, &start) != B_OK || start != key.teamStart)
		return B_BAD_IMAGE_ID;
	// ReadTeam builds one info per mapping in the same order, so an index fits both vectors.
	for (size_t i = 0; i < images.size(); i++) {
		if (images[i].id != id)
			continue;
		if (info != NULL)
			*info = images[i];
		if (mapped != NULL)
			*mapped = found[i];
		return B_OK;
	}
	return B_BAD_IMAGE_ID;
}

bool ImageList::FindKey(image_id id, ImageKey* key) const
{
	std::lock_guard<std::mutex> guard(fLock);
	auto found = fKeys.find(id);
	if (found == fKeys.end())
		return false;
	*key = found->second;
	return true;
}

// Needs fLock held. Entries are never removed and numbers never reused, so a file keeps its id
// across listings and reloads within one process.
image_id ImageList::_IdFor(const ImageKey& key)
{
	auto found = fIds.find(key);
	if (found != fIds.end())
		return found->second;
	image_id id = fNextId++;
	fIds.emplace(key, id);
	fKeys.emplace(id, key);
	return id;
}

image_id ImageList::AddAddOn(void* handle, const MappedImage& image)
{
	ImageKey key;
	key.team = CurrentTeam();
	key.teamStart = team_start(key.team);
	key.path = image.path;
	key.device = image.device;
	key.node = image.node;

	std::lock_guard<std::mutex> guard(fLock);
	// A file loaded again gives the same handle and the same image.
	image_id existing = _FindAddOnLocked(image.device, image.node);
	// The loader counts each dlopen of a file, and loads keeps step with it, so every load needs a
	// RemoveAddOn of its own.
	if (existing >= 0) {
		fAddOns[existing].loads++;
		return existing;
	}
	image_id id = _IdFor(key);
	AddOn addOn;
	addOn.handle = handle;
	addOn.loads = 1;
	addOn.device = image.device;
	addOn.node = image.node;
	addOn.ranges = image.ranges;
	fAddOns[id] = addOn;
	fAddOnOrder.push_back(id);
	return id;
}

// Takes back one load and hands out the handle on every success, leaving dlclose to the caller.
// With two loads, the first call only lowers the count and the second drops the record. The busy
// test comes before any change and applies even when other loads would remain.
status_t ImageList::RemoveAddOn(image_id id, bool requireIdle, void** handle)
{
	std::lock_guard<std::mutex> guard(fLock);
	auto found = fAddOns.find(id);
	if (found == fAddOns.end())
		return B_BAD_IMAGE_ID;
	if (requireIdle && _CountObjectsLocked(id) > 0)
		return B_BUSY;
	*handle = found->second.handle;
	if (--found->second.loads > 0)
		return B_OK;

	fAddOns.erase(found);
	fAddOnOrder.erase(std::remove(fAddOnOrder.begin(), fAddOnOrder.end(), id), fAddOnOrder.end());
	// Objects left behind by a local unload cannot be used any more; they
	// must not hold a later load of the same file busy.
	std::erase_if(fObjects, [id](const auto& entry) { return entry.second == id; });
	fObjectCount.store(int32(fObjects.size()), std::memory_order_relaxed);
	return B_OK;
}

image_id ImageList::FindAddOn(dev_t device, ino_t node) const
{
	std::lock_guard<std::mutex> guard(fLock);
	return _FindAddOnLocked(device, node);
}

image_id ImageList::_FindAddOnLocked(dev_t device, ino_t node) const
{
	for (const auto& [id, addOn] : fAddOns) {
		if (addOn.device == device && addOn.node == node)
			return id;
	}
	return -1;
}

void* ImageList::AddOnHandle(image_id id) const
{
	std::lock_guard<std::mutex> guard(fLock);
	auto found = fAddOns.find(id);
	return found == fAddOns.end() ? NULL : found->second.handle;
}

// Searches in the order of loading, so the add-on loaded first wins when several define the name.
void* ImageList::FindAddOnSymbol(const char* name, image_id* image) const
{
	if (name == NULL)
		return NULL;
	// Copied because AddOnForAddress below takes fLock itself and would deadlock if it were still
	// held.
	std::vector<std::pair<image_id, void*>> handles;
	{
		std::lock_guard<std::mutex> guard(fLock);
		for (image_id id : fAddOnOrder)
			handles.emplace_back(id, fAddOns.at(id).handle);
	}
	// dlsym runs outside the lock: the loader's own lock is taken there,
	// and an add-on's constructors may call back into this list.
	for (const auto& [id, handle] : handles) {
		void* symbol = dlsym(handle, name);
		// A handle's scope includes the add-on's dependencies; only a
		// definition inside the add-on itself counts.
		if (symbol != NULL && AddOnForAddress(symbol) == id) {
			if (image != NULL)
				*image = id;
			return symbol;
		}
	}
	return NULL;
}

void* ImageList::FindAddOnSymbolIn(image_id image, const char* name) const
{
	void* handle = AddOnHandle(image);
	if (handle == NULL || name == NULL)
		return NULL;
	void* symbol = dlsym(handle, name);
	return symbol != NULL && AddOnForAddress(symbol) == image ? symbol : NULL;
}

image_id ImageList::AddOnForAddress(const void* address) const
{
	uintptr_t value = reinterpret_cast<uintptr_t>(address);
	std::lock_guard<std::mutex> guard(fLock);
	for (const auto& [id, addOn] : fAddOns) {
		for (const auto& [start, end] : addOn.ranges) {
			if (value >= start && value < end)
				return id;
		}
	}
	return -1;
}

// An image that is not a loaded add-on is ignored. Noting an object again replaces its earlier
// image.
void ImageList::NoteObject(const BArchivable* object, image_id image)
{
	if (object == NULL)
		return;
	std::lock_guard<std::mutex> guard(fLock);
	if (fAddOns.find(image) == fAddOns.end())
		return;
	fObjects[object] = image;
	// Mirrors the size of the map so that ForgetObject can test for none without the lock; whoever
	// changes fObjects must update it before letting go of fLock.
	fObjectCount.store(int32(fObjects.size()), std::memory_order_relaxed);
}

void ImageList::ForgetObject(const BArchivable* object)
{
	// Every archivable passes here when it dies; most teams never noted one.
	if (fObjectCount.load(std::memory_order_relaxed) == 0)
		return;
	std::lock_guard<std::mutex> guard(fLock);
	// Erasing an object that was never noted does nothing.
	fObjects.erase(object);
	fObjectCount.store(int32(fObjects.size()), std::memory_order_relaxed);
}

int32 ImageList::CountObjects(image_id image) const
{
	std::lock_guard<std::mutex> guard(fLock);
	return _CountObjectsLocked(image);
}

// Needs fLock held, which lets RemoveAddOn count and remove in one locked step.
int32 ImageList::_CountObjectsLocked(image_id image) const
{
	int32 count = 0;
	for (const auto& entry : fObjects) {
		if (entry.second == image)
			count++;
	}
	return count;
}

// Empty when the link cannot be read.
std::string own_executable()
{
	return team_executable(getpid());
}

void* find_add_on_symbol(const char* name, image_id* image)
{
	return ImageList::Default().FindAddOnSymbol(name, image);
}

void* find_add_on_symbol_in(image_id image, const char* name)
{
	return ImageList::Default().FindAddOnSymbolIn(image, name);
}

image_id add_on_for_address(const void* address)
{
	return ImageList::Default().AddOnForAddress(address);
}

void note_object_from_add_on(const BArchivable* object, image_id image)
{
	ImageList::Default().NoteObject(object, image);
}

void forget_object(const BArchivable* object)
{
	ImageList::Default().ForgetObject(object);
}

} // namespace BPrivate
