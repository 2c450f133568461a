#include "PeerWindow.h"

#include <DataIO.h>
#include <Message.h>
#include <Screen.h>
#include <Shelf.h>
#include <View.h>

#include "support/StatusName.h"

#include <cstdio>

PeerWindow::PeerWindow(
	BMessage* layout, const char* shelfView, BPrivate::window_role role, BPositionIO* stream, BMessage* firstReplicant)
	: BWindow(layout), fShelf(NULL)
{
	BView* view = FindView(shelfView);
	if (view == NULL) {
		fprintf(stderr, "%s: no view \"%s\" for the shelf\n", Name(), shelfView);
	} else {
		fShelf = new BShelf(stream, view, true, NULL);
		fShelf->SetDisplaysZombies(true);
		// The save at the end goes over the archive just read.
		if (stream != NULL)
			stream->Seek(0, SEEK_SET);
		if (firstReplicant != NULL) {
			BRect frame = firstReplicant->GetRect("_frame", BRect());
			status_t status = fShelf->AddReplicant(firstReplicant, frame.LeftTop());
			if (status != B_OK)
				fprintf(
					stderr, "%s: the first replicant was refused: %s\n", Name(), BPrivate::status_name(status).c_str());
			// Written at once: a store that exists is what the user left,
			// so an end before the first write must not leave it empty.
			fShelf->Save();
		}
	}
	BPrivate::WindowAccess::SetRole(this, role);
	_Place(role);
	Show();
}

PeerWindow::~PeerWindow()
{
	delete fShelf;
}

void PeerWindow::_Place(BPrivate::window_role role)
{
	BRect screen = BScreen(this).Frame();
	if (role == BPrivate::B_DESKTOP_WINDOW_ROLE) {
		MoveTo(screen.LeftTop());
		ResizeTo(screen.Width(), screen.Height());
	} else if (role == BPrivate::B_DOCK_WINDOW_ROLE) {
		MoveTo(screen.right - Bounds().Width(), screen.top);
	}
}

bool PeerWindow::QuitRequested()
{
	// The shelf writes its replicants into the store as it goes.
	delete fShelf;
	fShelf = NULL;
	return true;
}
