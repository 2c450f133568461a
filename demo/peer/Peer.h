#pragma once

#include "interface/WindowPrivate.h"

// What sets one peer program apart from the other: a program whose one
// window carries a shelf, kept in a store of its own, that the inspector
// scripts as it scripts the container's.
struct PeerSetup {
	const char* signature;
	// The view of the window's layout that carries the shelf.
	const char* shelfView;
	// The store, under the user's settings folder.
	const char* storePath;
	// A desk bar sits at the top right of the screen, a desktop covers it.
	BPrivate::window_role role;
};

// Runs the peer: its window is the 'ARCV' resource "PeerWindow" of the
// executable, and on a first run, before any store was written, the shelf
// starts with the replicant archived as the 'ARCV' resource
// "FirstReplicant". A second start of a single-launch peer hands over to
// the first and ends. The exit status.
int run_peer(const PeerSetup& setup);
