#include "display/x11/X11Window.h"

#include "kernel/ImageList.h"

#include <InterfaceDefs.h>
#include <Window.h>

#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

// What a window tells the window manager: its name, class, type and state,
// its size limits and functions, its icon, the room a desk bar keeps.

namespace BPrivate {

namespace {

constexpr uint32 kMaxSize = 32767;
constexpr int kIconSize = 32;

// The window manager's decoration hints: which decorations and which
// functions (close, resize...) a window gets.
struct MotifHints {
	uint32 flags;
	uint32 functions;
	uint32 decorations;
	int32 inputMode;
	uint32 status;
};

enum {
	kMotifFunctions = 1,
	kMotifDecorations = 2,
	kMotifFunctionResize = 2,
	kMotifFunctionMove = 4,
	kMotifFunctionMinimize = 8,
	kMotifFunctionMaximize = 16,
	kMotifFunctionClose = 32,
	kMotifDecorationBorder = 2
};

std::string ProgramName()
{
	std::string path = own_executable();
	if (path.empty())
		return "application";
	return path.substr(path.rfind('/') + 1);
}

} // namespace

void X11Window::_SetHints(const DisplayWindowSetup& setup)
{
	SetTitle(setup.title.c_str());

	// The instance is the name it was started by (a link in bin/, say), the
	// class the program's own.
	std::string className = ProgramName();
	std::string instance = program_invocation_short_name[0] != '\0' ? program_invocation_short_name : className;
	std::string wmClass = instance + '\0' + className + '\0';
	xcb_icccm_set_wm_class(fConnection, fWindow, uint32(wmClass.size()), wmClass.data());

	xcb_atom_t protocols[] = {_Atom(X11Connection::kWmDeleteWindow)};
	xcb_icccm_set_wm_protocols(fConnection, fWindow, _Atom(X11Connection::kWmProtocols), 1, protocols);

	uint32 pid = uint32(getpid());
	xcb_change_property(
		fConnection, XCB_PROP_MODE_REPLACE, fWindow, _Atom(X11Connection::kNetWmPid), XCB_ATOM_CARDINAL, 32, 1, &pid);
	char host[256] = {};
	if (gethostname(host, sizeof(host) - 1) == 0) {
		xcb_icccm_set_wm_client_machine(fConnection, fWindow, XCB_ATOM_STRING, 8, uint32(strlen(host)), host);
	}

	SetSizeLimits(setup.minWidth, setup.maxWidth, setup.minHeight, setup.maxHeight, setup.flags);
	_SetKind(setup.look, setup.feel, setup.flags, setup.dialog, true);
	_SetStrut();
}

void X11Window::SetKind(int32 look, int32 feel, uint32 flags, bool dialog)
{
	if (fConnection == NULL)
		return;
	fFlags = flags;
	_SetKind(look, feel, flags, dialog, false);
	xcb_flush(fConnection);
}

void X11Window::_SetKind(int32 look, int32 feel, uint32 flags, bool dialog, bool opening)
{
	xcb_icccm_wm_hints_t hints = {};
	xcb_icccm_wm_hints_set_input(&hints, (flags & B_AVOID_FOCUS) == 0);
	xcb_icccm_wm_hints_set_normal(&hints);
	xcb_icccm_set_wm_hints(fConnection, fWindow, &hints);

	xcb_atom_t type = _Atom(X11Connection::kNetWmWindowTypeNormal);
	if (fPopup)
		type = _Atom(X11Connection::kNetWmWindowTypePopupMenu);
	else if (fRole == kDockWindowRole)
		type = _Atom(X11Connection::kNetWmWindowTypeDock);
	else if (fRole == kDesktopWindowRole)
		type = _Atom(X11Connection::kNetWmWindowTypeDesktop);
	else if (dialog)
		type = _Atom(X11Connection::kNetWmWindowTypeDialog);
	else if (look == B_FLOATING_WINDOW_LOOK)
		type = _Atom(X11Connection::kNetWmWindowTypeUtility);
	xcb_change_property(fConnection, XCB_PROP_MODE_REPLACE, fWindow, _Atom(X11Connection::kNetWmWindowType),
		XCB_ATOM_ATOM, 32, 1, &type);
	// The state the window manager starts the window in.
	bool modal =
		feel == B_MODAL_APP_WINDOW_FEEL || feel == B_MODAL_ALL_WINDOW_FEEL || feel == B_MODAL_SUBSET_WINDOW_FEEL;
	xcb_atom_t state = XCB_NONE;
	if (fRole == kDockWindowRole)
		state = _Atom(X11Connection::kNetWmStateAbove);
	else if (fRole == kDesktopWindowRole)
		state = _Atom(X11Connection::kNetWmStateBelow);
	else if (modal)
		state = _Atom(X11Connection::kNetWmStateModal);
	if (!fManaged) {
		if (state != XCB_NONE) {
			xcb_change_property(fConnection, XCB_PROP_MODE_REPLACE, fWindow, _Atom(X11Connection::kNetWmState),
				XCB_ATOM_ATOM, 32, 1, &state);
		} else if (!opening)
			xcb_delete_property(fConnection, fWindow, _Atom(X11Connection::kNetWmState));
	}
	// The state of a window it may have already is the window manager's
	// to change: it is asked, with 1 to add and 0 to remove.
	if (!opening && fMapRequested && fRole == kNormalWindowRole && !fPopup)
		_SendRootMessage(_Atom(X11Connection::kNetWmState), modal ? 1 : 0, _Atom(X11Connection::kNetWmStateModal));

	// The functions the window has, each named: with "all" set the others
	// would be the ones taken away, which not every window manager reads
	// so, and a dialog would get buttons to minimize and maximize it.
	uint32 functions = kMotifFunctionResize | kMotifFunctionMove | kMotifFunctionMinimize | kMotifFunctionMaximize |
		kMotifFunctionClose;
	if ((flags & B_NOT_CLOSABLE) != 0)
		functions &= ~kMotifFunctionClose;
	if ((flags & B_NOT_MINIMIZABLE) != 0)
		functions &= ~kMotifFunctionMinimize;
	if ((flags & B_NOT_ZOOMABLE) != 0)
		functions &= ~kMotifFunctionMaximize;
	if ((flags & B_NOT_MOVABLE) != 0)
		functions &= ~kMotifFunctionMove;
	if ((flags & B_NOT_RESIZABLE) != 0)
		functions &= ~(kMotifFunctionResize | kMotifFunctionMaximize);
	MotifHints motif = {kMotifFunctions, functions, 0, 0, 0};
	if (look == B_NO_BORDER_WINDOW_LOOK || look == B_BORDERED_WINDOW_LOOK) {
		motif.flags |= kMotifDecorations;
		motif.decorations = look == B_BORDERED_WINDOW_LOOK ? kMotifDecorationBorder : 0;
	}
	xcb_change_property(fConnection, XCB_PROP_MODE_REPLACE, fWindow, _Atom(X11Connection::kMotifWmHints),
		_Atom(X11Connection::kMotifWmHints), 32, 5, &motif);
}

void X11Window::_SetStrut()
{
	if (fRole != kDockWindowRole)
		return;
	// The top strip down to the window's bottom edge, across its width:
	// left, right, top, bottom, then the start and end of each along its
	// edge.
	uint32 bottom = uint32(std::max<int32>(_Device(fFrame.bottom + 1), 0));
	uint32 strut[12] = {0, 0, bottom, 0, 0, 0, 0, 0, uint32(std::max<int32>(_Device(fFrame.left), 0)),
		uint32(std::max<int32>(_Device(fFrame.right + 1) - 1, 0)), 0, 0};
	xcb_change_property(fConnection, XCB_PROP_MODE_REPLACE, fWindow, _Atom(X11Connection::kNetWmStrutPartial),
		XCB_ATOM_CARDINAL, 32, 12, strut);
	xcb_change_property(fConnection, XCB_PROP_MODE_REPLACE, fWindow, _Atom(X11Connection::kNetWmStrut),
		XCB_ATOM_CARDINAL, 32, 4, strut);
}

void X11Window::_SetIcon(const std::vector<DisplayIcon>& icons)
{
	// Each size as its width, its height and its pixels, one after another.
	std::vector<uint32> property;
	for (const DisplayIcon& icon : icons) {
		property.push_back(uint32(icon.width));
		property.push_back(uint32(icon.height));
		property.insert(property.end(), icon.pixels.begin(), icon.pixels.end());
	}
	if (property.empty()) {
		// A program without an icon: a plain generated one, a blue tile
		// with a lighter frame.
		property.resize(2 + kIconSize * kIconSize);
		property[0] = kIconSize;
		property[1] = kIconSize;
		for (int y = 0; y < kIconSize; y++) {
			for (int x = 0; x < kIconSize; x++) {
				bool edge = x < 2 || y < 2 || x >= kIconSize - 2 || y >= kIconSize - 2;
				property[2 + y * kIconSize + x] = edge ? 0xffc8d8f0u : 0xff3366a0u;
			}
		}
	}
	xcb_change_property(fConnection, XCB_PROP_MODE_REPLACE, fWindow, _Atom(X11Connection::kNetWmIcon),
		XCB_ATOM_CARDINAL, 32, uint32(property.size()), property.data());
}

void X11Window::SetTitle(const char* title)
{
	if (fConnection == NULL || title == NULL)
		return;
	uint32 length = uint32(strlen(title));
	xcb_change_property(fConnection, XCB_PROP_MODE_REPLACE, fWindow, _Atom(X11Connection::kNetWmName),
		_Atom(X11Connection::kUtf8String), 8, length, title);
	xcb_icccm_set_wm_name(fConnection, fWindow, XCB_ATOM_STRING, 8, length, title);
	xcb_flush(fConnection);
}

void X11Window::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight, uint32 flags)
{
	fMinWidth = minWidth;
	fMaxWidth = maxWidth;
	fMinHeight = minHeight;
	fMaxHeight = maxHeight;
	fFlags = flags;
	if (fConnection == NULL)
		return;
	// The window manager sees device pixels.
	auto pixels = [this](float size) { return int32(std::clamp<float>((size + 1) * fScale, 1, kMaxSize)); };
	int32 width = _DeviceLength(fFrame.IntegerWidth() + 1);
	int32 height = _DeviceLength(fFrame.IntegerHeight() + 1);
	int32 minW = pixels(minWidth), maxW = pixels(maxWidth);
	int32 minH = pixels(minHeight), maxH = pixels(maxHeight);
	if ((flags & (B_NOT_RESIZABLE | B_NOT_H_RESIZABLE)) != 0)
		minW = maxW = width;
	if ((flags & (B_NOT_RESIZABLE | B_NOT_V_RESIZABLE)) != 0)
		minH = maxH = height;

	xcb_size_hints_t hints = {};
	// The position is the program's, and it places the content, not the
	// decorations: static gravity.
	xcb_icccm_size_hints_set_position(&hints, 1, _Device(fFrame.left), _Device(fFrame.top));
	hints.flags |= XCB_ICCCM_SIZE_HINT_P_POSITION;
	xcb_icccm_size_hints_set_size(&hints, 1, width, height);
	hints.flags |= XCB_ICCCM_SIZE_HINT_P_SIZE;
	xcb_icccm_size_hints_set_min_size(&hints, minW, minH);
	xcb_icccm_size_hints_set_max_size(&hints, maxW, maxH);
	xcb_icccm_size_hints_set_win_gravity(&hints, XCB_GRAVITY_STATIC);
	xcb_icccm_set_wm_normal_hints(fConnection, fWindow, &hints);
	xcb_flush(fConnection);
}

void X11Window::SetTransientFor(DisplayHandle window)
{
	if (fConnection == NULL || window == kNoWindow)
		return;
	xcb_window_t owner = xcb_window_t(window);
	xcb_icccm_set_wm_transient_for(fConnection, fWindow, owner);
	xcb_flush(fConnection);
}

} // namespace BPrivate
