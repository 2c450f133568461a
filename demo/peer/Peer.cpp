/*
 * Starts a peer program: reads the window's layout from the executable's resources, opens the
 * store, builds the window and runs the application. The application object comes first, because
 * the resources are found through its own entry. A missing layout ends the program with status 1,
 * while a store that cannot be opened only leaves the shelf without a stream.
 */
#include "Peer.h"

#include "PeerWindow.h"

#include <Application.h>
#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <FindDirectory.h>
#include <Message.h>
#include <Path.h>
#include <Resources.h>
#include <Roster.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace {

const type_code kArchiveType = 'ARCV';
const char* const kLayoutName = "PeerWindow";
const char* const kFirstReplicantName = "FirstReplicant";
// Less the umask, as for any folder a program makes.
const mode_t kFolderMode = 0777;

status_t load_archive(BResources& resources, const char* name, BMessage* archive)
{
	size_t size = 0;
	const void* data = resources.LoadResource(kArchiveType, name, &size);
	// The data stays the property of resources, so it is unflattened here and not freed.
	if (data == NULL)
		return B_NAME_NOT_FOUND;
	return archive->Unflatten(static_cast<const char*>(data), ssize_t(size));
}

// The store, made where missing, or NULL where it cannot be; *firstRun
// tells whether there was none before.
BFile* open_store(const char* relative, bool* firstRun)
{
	*firstRun = true;
	BPath path;
	if (find_directory(B_USER_SETTINGS_DIRECTORY, &path, true) != B_OK || path.Append(relative) != B_OK)
		return NULL;
	BPath folder;
	if (path.GetParent(&folder) == B_OK)
		create_directory(folder.Path(), kFolderMode);
	*firstRun = !BEntry(path.Path()).Exists();
	// Opening creates the file, so its existence had to be tested before this line.
	BFile* store = new BFile(path.Path(), B_READ_WRITE | B_CREATE_FILE);
	// A store that may only be read can still give the shelf its replicants.
	if (store->InitCheck() == B_PERMISSION_DENIED)
		store->SetTo(path.Path(), B_READ_ONLY);
	status_t status = store->InitCheck();
	if (status == B_BAD_TYPE || status == B_IS_A_DIRECTORY)
		fprintf(stderr, "%s: the store %s is not a regular file: the replicants are kept in memory only\n",
			program_invocation_short_name, path.Path());
	if (status != B_OK) {
		delete store;
		return NULL;
	}
	return store;
}

} // namespace

int run_peer(const PeerSetup& setup)
{
	BApplication::SetCommandLineOptions(B_ANSWER_STANDARD_OPTIONS | B_REFUSE_UNKNOWN_OPTIONS);
	BApplication application(setup.signature);

	app_info info;
	BResources resources;
	BMessage layout;
	if (application.GetAppInfo(&info) != B_OK || resources.SetTo(&info.ref) != B_OK ||
		load_archive(resources, kLayoutName, &layout) != B_OK) {
		fprintf(stderr, "%s: the window's layout is missing from the resources\n", setup.signature);
		return 1;
	}
	bool firstRun;
	// Held until Run has returned, because the window gets only the bare pointer.
	std::unique_ptr<BFile> store(open_store(setup.storePath, &firstRun));
	BMessage firstReplicant;
	// Later runs skip the load, and a missing first replicant is no error.
	bool withFirst = firstRun && load_archive(resources, kFirstReplicantName, &firstReplicant) == B_OK;

	new PeerWindow(&layout, setup.shelfView, setup.role, store.get(), withFirst ? &firstReplicant : NULL);
	application.Run();
	return 0;
}
