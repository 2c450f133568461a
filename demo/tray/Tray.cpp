// Tray, our desk bar: a small bar docked at the top right of the screen,
// above every window, whose status area is a shelf for replicants. The
// inspector knows it by the desk bar's signature and names.

#include "Peer.h"

int main()
{
	const PeerSetup setup = {"application/x-vnd.Be-TSKB", "Status", "Tray/Tray_data", BPrivate::B_DOCK_WINDOW_ROLE};
	return run_peer(setup);
}
