#pragma once

#include <Window.h>

#include "interface/WindowPrivate.h"

class BPositionIO;
class BShelf;

// A peer's window, built from its layout, with a shelf on one of its views
// that restores its replicants from the store and writes them back when the
// window quits.
class PeerWindow : public BWindow {
public:
	// The stream is the store, or NULL; the caller owns it and keeps it past
	// the window. The first replicant, when given, joins the shelf after the
	// store was read.
	PeerWindow(BMessage* layout, const char* shelfView, BPrivate::window_role role, BPositionIO* stream,
		BMessage* firstReplicant);
	virtual ~PeerWindow();

	// Deletes the shelf, which writes the store; always true.
	virtual bool QuitRequested();
	// After each message, a desk bar lays its replicants out again where
	// they came, went or moved.
	virtual void DispatchMessage(BMessage* message, BHandler* handler);

private:
	void _Place(BPrivate::window_role role);
	// A desk bar's replicants stand in rows in the order they came, a small
	// gap apart, and the bar is as large as they need within the screen's
	// width, never smaller than its layout; it stays at the top right.
	void _LayOutRow();

	BShelf* fShelf;
	BPrivate::window_role fRole;
	// The size the layout gives the window.
	float fLayoutWidth;
	float fLayoutHeight;
};
