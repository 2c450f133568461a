#pragma once

#include <OS.h>
#include <StorageDefs.h>

typedef int32 image_id;

typedef enum { B_APP_IMAGE = 1, B_LIBRARY_IMAGE, B_ADD_ON_IMAGE, B_SYSTEM_IMAGE } image_type;

// One mapped executable file of a team. Addresses are those of that team:
// text is the lowest address of the file's mappings, text_size the size of
// its read-only mappings (code and constants), data and data_size those of
// its writable ones.
typedef struct {
	image_id id;
	image_type type;
	int32 sequence;
	int32 init_order;
	void (*init_routine)();
	void (*term_routine)();
	dev_t device;
	ino_t node;
	char name[B_PATH_NAME_LENGTH];
	void* text;
	void* data;
	int32 text_size;
	int32 data_size;
	int32 api_version;
	int32 abi;
} image_info;

enum { B_SYMBOL_TYPE_DATA = 0x1, B_SYMBOL_TYPE_TEXT = 0x2, B_SYMBOL_TYPE_ANY = 0x5 };

// Loads the shared library at path into this team and returns its image.
// Loading one that is already loaded returns the same id; each load needs
// its own unload.
B_EXPORT image_id load_add_on(const char* path);

// Unloads an add-on of this team. For an image of another team, asks that
// team, which unloads only what it loaded as an add-on and only while none
// of the objects it instantiated from it is alive.
B_EXPORT status_t unload_add_on(image_id image);

namespace BPrivate {
// unload_add_on with a bound on each wait for another team: for taking the
// request and for its answer. B_TIMED_OUT when that team is too busy; the
// plain form waits at most a second each.
B_PRIVATE_EXPORT status_t unload_add_on(image_id image, bigtime_t timeout);
} // namespace BPrivate

B_EXPORT status_t get_image_symbol(image_id image, const char* name, int32 symbolType, void** symbolLocation);

// Ids stay the same for the life of the caller; an image that is no longer
// mapped in its team has no info.
B_EXPORT status_t get_image_info(image_id image, image_info* info);

// The team's images, the executable first, from *cookie = 0 until it fails.
// team is B_CURRENT_TEAM, this team's id, or any team of the same user.
B_EXPORT status_t get_next_image_info(team_id team, int32* cookie, image_info* info);
