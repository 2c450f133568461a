// Desktop, our desktop: one window under all others that covers the screen,
// whose background is a shelf for replicants. The inspector knows it by the
// desktop's signature and names.

#include "Peer.h"

int main()
{
	const PeerSetup setup = {
		"application/x-vnd.Be-TRAK", "PoseView", "Desktop/Desktop_data", BPrivate::B_DESKTOP_WINDOW_ROLE};
	return run_peer(setup);
}
