#pragma once

#include <Rect.h>
#include <SupportDefs.h>

#include <string>
#include <sys/types.h>
#include <vector>

#include "VirtualPointer.h"

// Helpers of the Wayland tier: a compositor of a test's own, and the tools
// that drive and look at its windows as a person's desktop would.
namespace wayland {

// One window as the compositor has it.
struct Toplevel {
	std::string appId;
	std::string title;
	// The content, without what the compositor draws round it, in the
	// output's logical pixels.
	BRect content;
	pid_t pid = 0;
};

// sway headless without Xwayland (scripts/start-display --wayland), under an
// unprivileged uid where the test runs as root, in folders of its own;
// ended, within a bound, when it goes.
class Compositor {
public:
	Compositor() = default;
	~Compositor() { Stop(); }
	Compositor(const Compositor&) = delete;
	Compositor& operator=(const Compositor&) = delete;

	// Whether a compositor can run here at all; why not in *why.
	static bool Installed(std::string* why);

	// False, with why in Failure(), when it did not start.
	bool Start(int scale = 1, const std::string& size = "1280x1024");
	// weston headless instead, of 1024x768: no xdg-decoration, no layer
	// shell, no seat; Toplevels() and Message() know nothing of it, and
	// Screenshot() takes the whole output.
	bool StartWeston();
	static bool WestonInstalled();
	void Stop();
	// Ends it at once, as a crash would.
	void Kill();
	const std::string& Failure() const { return fFailure; }
	// What WAYLAND_DISPLAY takes: the socket's absolute path.
	const std::string& Socket() const { return fSocket; }
	// Sets the test process's WAYLAND_DISPLAY to it and REPLICANTS_DISPLAY
	// to "wayland", and unsets DISPLAY: for its windows and every program
	// it starts.
	void UseForPrograms() const;

	// What swaymsg prints for these arguments.
	std::string Message(const std::string& arguments) const;
	std::vector<Toplevel> Toplevels() const;
	// The first window with this title (or, with byAppId, app_id) within
	// the time-out.
	bool FindToplevel(
		const std::string& name, Toplevel* found, bool byAppId = false, bigtime_t timeout = 10000000) const;
	// The workspace's area: the output less the zones layer surfaces keep.
	BRect UsableArea() const;
	// A screenshot of the output, or of a region of it in logical pixels,
	// taken with grim into the tier's screenshot folder; "" on failure.
	std::string Screenshot(const std::string& name, BRect region = BRect()) const;
	// Types with wtype, a keyboard of its own for the run: its arguments as
	// given ("-P a -s 1000 -p a").
	void Type(const std::string& arguments) const;

private:
	std::string fFolder;
	std::string fSocket;
	std::string fSwaySock;
	std::string fFailure;
	bool fWeston = false;
};

} // namespace wayland
