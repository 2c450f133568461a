#include "PeerWindow.h"

#include <DataIO.h>
#include <Message.h>
#include <Screen.h>
#include <Shelf.h>
#include <View.h>

#include "support/StatusName.h"

#include <algorithm>
#include <cstdio>

namespace {

// Between a desk bar's replicants, and round them.
constexpr float kRowGap = 4;

} // namespace

PeerWindow::PeerWindow(
	BMessage* layout, const char* shelfView, BPrivate::window_role role, BPositionIO* stream, BMessage* firstReplicant)
	: BWindow(layout), fShelf(NULL), fRole(role), fLayoutWidth(Bounds().Width()), fLayoutHeight(Bounds().Height())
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
	_LayOutRow();
	Show();
}

PeerWindow::~PeerWindow()
{
	// Does work only when the window goes without QuitRequested(), which leaves NULL here.
	delete fShelf;
}

void PeerWindow::_Place(BPrivate::window_role role)
{
	BRect screen = BScreen(this).Frame();
	if (role == BPrivate::B_DESKTOP_WINDOW_ROLE) {
		MoveTo(screen.LeftTop());
		ResizeTo(screen.Width(), screen.Height());
	} else if (role == BPrivate::B_DOCK_WINDOW_ROLE) {
		// On a screen whose right is 1919, a window of width 199 gets its left edge at 1720 and so
		// ends at 1919.
		MoveTo(screen.right - Bounds().Width(), screen.top);
	}
}

void PeerWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	BWindow::DispatchMessage(message, handler);
	_LayOutRow();
}

void PeerWindow::_LayOutRow()
{
	if (fRole != BPrivate::B_DOCK_WINDOW_ROLE || fShelf == NULL)
		return;
	BView* view = fShelf->View();
	BRect screen = BScreen(this).Frame();
	// The shelf's view sits inside the bar's edge: what the window has
	// round it.
	BRect inWindow = view->ConvertToScreen(view->Bounds());
	ConvertFromScreen(&inWindow);
	float edgeWidth = Bounds().Width() - inWindow.Width();
	float edgeHeight = Bounds().Height() - inWindow.Height();
	float room = screen.Width() - edgeWidth;

	float x = kRowGap;
	float y = kRowGap;
	float rowHeight = 0;
	float widest = 0;
	for (int32 i = 0; i < fShelf->CountReplicants(); i++) {
		BView* replicant = NULL;
		fShelf->ReplicantAt(i, &replicant);
		if (replicant == NULL || replicant->Parent() != view)
			continue;
		BRect frame = replicant->Frame();
		float width = frame.Width() + 1;
		// One too wide for the row left starts the next.
		if (x > kRowGap && x + width + kRowGap > room + 1) {
			x = kRowGap;
			y += rowHeight + kRowGap;
			rowHeight = 0;
		}
		if (frame.LeftTop() != BPoint(x, y))
			replicant->MoveTo(x, y);
		x += width + kRowGap;
		rowHeight = std::max(rowHeight, frame.Height() + 1);
		widest = std::max(widest, x);
	}
	float width = std::min(std::max(fLayoutWidth, widest - 1 + edgeWidth), screen.Width());
	// The edge along the bottom is part of the gap below, as in the layout.
	float height = std::max(fLayoutHeight, y + rowHeight + std::max(kRowGap, edgeHeight) - 1);
	if (width != Bounds().Width() || height != Bounds().Height())
		ResizeTo(width, height);
	BPoint corner(screen.right - width, screen.top);
	if (Frame().LeftTop() != corner)
		MoveTo(corner);
}

bool PeerWindow::QuitRequested()
{
	// The shelf writes its replicants into the store as it goes.
	delete fShelf;
	fShelf = NULL;
	return true;
}
