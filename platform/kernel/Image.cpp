#include <image.h>

#include "kernel/ImageList.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <string>
#include <sys/stat.h>
#include <vector>

using BPrivate::ImageList;
using BPrivate::MappedImage;

namespace {

// The platform status for why dlopen failed; the loader only says it in words.
status_t status_from_load_error(const char* error)
{
	if (error == NULL)
		return B_ERROR;
	if (strstr(error, "undefined symbol") != NULL)
		return B_MISSING_SYMBOL;
	if (strstr(error, "cannot open shared object file") != NULL)
		return B_MISSING_LIBRARY;
	return B_NOT_AN_EXECUTABLE;
}

// The mapped file behind a handle, found through its dynamic section, which
// lies inside one of the file's own mappings.
bool find_mapped_image(void* handle, MappedImage* image)
{
	link_map* map = NULL;
	if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == NULL || map->l_ld == NULL)
		return false;
	uintptr_t dynamic = reinterpret_cast<uintptr_t>(map->l_ld);
	std::vector<MappedImage> images;
	if (ImageList::ReadMappings(B_CURRENT_TEAM, &images, NULL) != B_OK)
		return false;
	for (MappedImage& candidate : images) {
		for (const auto& [start, end] : candidate.ranges) {
			if (dynamic >= start && dynamic < end) {
				*image = std::move(candidate);
				return true;
			}
		}
	}
	return false;
}

bool symbol_type_matches(const ElfW(Sym) * symbol, int32 symbolType)
{
	if (symbolType == B_SYMBOL_TYPE_ANY)
		return true;
	if (symbol == NULL)
		return false;
	switch (ELF64_ST_TYPE(symbol->st_info)) {
		case STT_FUNC:
		case STT_GNU_IFUNC:
			return symbolType == B_SYMBOL_TYPE_TEXT;
		case STT_OBJECT:
		case STT_COMMON:
			return symbolType == B_SYMBOL_TYPE_DATA;
		default:
			return false;
	}
}

// Each get_next_image_info walk reads the team once, at cookie 0, so that a
// walk sees one consistent listing.
struct ImageWalk {
	team_id team = -1;
	std::vector<image_info> images;
};

thread_local ImageWalk sWalk;

} // namespace

image_id load_add_on(const char* path)
{
	return BPrivate::load_add_on(path, NULL);
}

image_id BPrivate::load_add_on(const char* path, std::string* error)
{
	if (error != NULL)
		error->clear();
	if (path == NULL || path[0] == '\0')
		return B_BAD_VALUE;
	// A bare name is a file here, never a search of the library path.
	std::string file = path;
	if (file.find('/') == std::string::npos)
		file = "./" + file;
	struct stat status;
	if (stat(file.c_str(), &status) != 0)
		return BPrivate::status_from_errno(errno);
	if (!S_ISREG(status.st_mode))
		return B_NOT_AN_EXECUTABLE;

	// Local symbols, so that add-ons defining the same class do not meet;
	// instantiate_object searches each add-on itself.
	dlerror();
	void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (handle == NULL) {
		const char* why = dlerror();
		if (error != NULL && why != NULL)
			*error = why;
		return status_from_load_error(why);
	}
	MappedImage image;
	if (!find_mapped_image(handle, &image)) {
		dlclose(handle);
		return B_ERROR;
	}
	return ImageList::Default().AddAddOn(handle, image);
}

status_t get_image_symbol(image_id image, const char* name, int32 symbolType, void** symbolLocation)
{
	if (name == NULL || symbolLocation == NULL)
		return B_BAD_VALUE;
	if (symbolType != B_SYMBOL_TYPE_DATA && symbolType != B_SYMBOL_TYPE_TEXT && symbolType != B_SYMBOL_TYPE_ANY)
		return B_BAD_VALUE;
	ImageList& list = ImageList::Default();
	BPrivate::ImageKey key;
	if (!list.FindKey(image, &key) || key.team != ImageList::CurrentTeam())
		return B_BAD_IMAGE_ID;
	image_info info;
	if (list.GetInfo(image, &info) != B_OK)
		return B_BAD_IMAGE_ID;

	// An add-on has its own handle; the other images of this team are
	// reached through the loader without loading anything.
	void* handle = list.AddOnHandle(image);
	bool opened = false;
	if (handle == NULL) {
		handle = info.type == B_APP_IMAGE ? dlopen(NULL, RTLD_NOW) : dlopen(info.name, RTLD_NOW | RTLD_NOLOAD);
		if (handle == NULL)
			return B_BAD_IMAGE_ID;
		opened = true;
	}

	status_t status = B_ENTRY_NOT_FOUND;
	void* address = dlsym(handle, name);
	Dl_info where;
	const ElfW(Sym)* symbol = NULL;
	// A lookup through a handle also searches other images; the symbol must
	// be this image's own, and of the kind asked for.
	if (address != NULL && dladdr1(address, &where, (void**)&symbol, RTLD_DL_SYMENT) != 0 &&
		where.dli_fbase == info.text && symbol_type_matches(symbol, symbolType)) {
		*symbolLocation = address;
		status = B_OK;
	}
	if (opened)
		dlclose(handle);
	return status;
}

status_t get_image_info(image_id image, image_info* info)
{
	if (info == NULL)
		return B_BAD_VALUE;
	return ImageList::Default().GetInfo(image, info);
}

status_t get_next_image_info(team_id team, int32* cookie, image_info* info)
{
	if (cookie == NULL || info == NULL || *cookie < 0)
		return B_BAD_VALUE;
	team = ImageList::Resolve(team);
	if (team <= 0)
		return B_BAD_TEAM_ID;
	if (*cookie == 0 || sWalk.team != team) {
		sWalk.team = -1;
		status_t status = ImageList::Default().ReadTeam(team, &sWalk.images);
		if (status != B_OK)
			return status;
		sWalk.team = team;
	}
	if (size_t(*cookie) >= sWalk.images.size())
		return B_BAD_VALUE;
	*info = sWalk.images[*cookie];
	(*cookie)++;
	return B_OK;
}
