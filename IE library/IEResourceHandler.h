#pragma once

#include <Entry.h>
#include <List.h>
#include <SupportDefs.h>

class BApplication;
class BWindow;

// The program's resource files and the registry of its framework windows:
// the application is asked to quit when the last registered window leaves.
class IEResourceHandler {
public:
	IEResourceHandler(entry_ref ref, BApplication* application);
	virtual ~IEResourceHandler();

	void AddResourceFile(entry_ref ref);
	// A copy of the bytes of the first resource of that type and name, which
	// the caller frees; NULL when no file holds one.
	void* FindResource(char* name, uint32 type);
	void* FindResource(const char* name, uint32 type, size_t* size);

	void AddToWindowList(BWindow* window);
	void RemoveFromWindowList(BWindow* window);

	int32 Error() const { return fError; }

private:
	IEResourceHandler(const IEResourceHandler&) = delete;
	IEResourceHandler& operator=(const IEResourceHandler&) = delete;

	// Drops the entries whose window has gone; the index of the entry that
	// targets window, or -1.
	int32 _PurgeAndFind(BWindow* window);

	BApplication* fApplication;
	BList* fResourceFiles;
	BList* fWindowList;
	int32 fError;
};

extern IEResourceHandler* resourcehandler;
