#include "display/wayland/WaylandWindow.h"

#include "display/wayland/WaylandDataDevice.h"
#include "display/wayland/WaylandDecoration.h"

#include <InterfaceDefs.h>
#include <OS.h>
#include <Window.h>

#include "xdg-shell-client.h"

// What a window makes of the seat's events the connection's reader queued
// for it.

namespace BPrivate {

namespace {

// Where a press that no window of ours had lands: outside every menu.
const BPoint kNowhere(-100000, -100000);

} // namespace

void WaylandWindow::_HandleInput(WaylandInput& input)
{
	if (fDecor != NULL && input.surface == fDecor->Surface()) {
		_HandleDecorationInput(input);
		return;
	}
	switch (input.kind) {
		case WaylandInput::kPointerEnter:
			fPointerInside = true;
			fPointer = input.where;
			fButtons = input.buttons;
			fListener->DisplayMouse(
				DisplayListener::kMouseEntered, input.where, input.buttons, input.modifiers, system_time());
			break;
		case WaylandInput::kPointerLeave:
			fPointerInside = false;
			fListener->DisplayMouse(
				DisplayListener::kMouseExited, fPointer, input.buttons, input.modifiers, system_time());
			break;
		case WaylandInput::kPointerMotion:
			fPointer = input.where;
			fButtons = input.buttons;
			fListener->DisplayMouse(
				DisplayListener::kMouseMoved, input.where, input.buttons, input.modifiers, system_time());
			break;
		case WaylandInput::kButton:
			fPointer = input.where;
			fButtons = input.buttons;
			if (input.down)
				fLastPress = input.serial;
			fListener->DisplayMouse(input.down ? DisplayListener::kMouseDown : DisplayListener::kMouseUp, input.where,
				input.buttons, input.modifiers, system_time());
			break;
		case WaylandInput::kWheel:
			fListener->DisplayWheel(input.dx, input.dy, input.modifiers);
			break;
		case WaylandInput::kKeyboardEnter:
			fKeys.HoldAtFocus(input.held);
			fActive = true;
			fListener->DisplayActivated(true);
			if (fDecor != NULL)
				Flush();
			break;
		case WaylandInput::kKeyboardLeave:
			// A key let go while another window has the keyboard is
			// released there: its next press here is no repeat.
			fKeys.FocusLost();
			fActive = false;
			fListener->DisplayActivated(false);
			if (fDecor != NULL)
				Flush();
			break;
		case WaylandInput::kKey:
			fKeys.Handle(fListener, input.code, input.down, input.modifiers, input.key);
			break;
		case WaylandInput::kDragOver: {
			DisplayDropAnswer answer = fListener->DisplayDragOver(input.where, input.text);
			if (fConnection->DataDevice() != NULL)
				fConnection->DataDevice()->Answer(input.code, answer != kDropRefused, answer == kDropMoved);
			break;
		}
		case WaylandInput::kDrop: {
			bool taken = fListener->DisplayDropped(input.where, input.text);
			if (fConnection->DataDevice() != NULL)
				fConnection->DataDevice()->Finish(input.code, taken);
			break;
		}
		case WaylandInput::kOutputChanged:
			_UpdateScale();
			break;
		case WaylandInput::kModifiers:
		case WaylandInput::kDispatch:
		case WaylandInput::kLost:
			break;
	}
}

void WaylandWindow::_HandleDecorationInput(WaylandInput& input)
{
	switch (input.kind) {
		case WaylandInput::kPointerEnter:
		case WaylandInput::kPointerMotion:
			fDecorPointer = input.where;
			break;
		case WaylandInput::kButton: {
			WaylandDecoration::Part part = fDecor->PartAt(fDecorPointer);
			if (input.down && part == WaylandDecoration::kTitleBar && fToplevel != NULL &&
				fConnection->Seat() != NULL && (fFlags & B_NOT_MOVABLE) == 0) {
				xdg_toplevel_move(fToplevel, fConnection->Seat(), input.serial);
				fConnection->Flush();
			} else if (input.down && part == WaylandDecoration::kCloseBox)
				fDecorPress = true;
			else if (!input.down) {
				// The close box closes on the release over it, as a button.
				if (fDecorPress && part == WaylandDecoration::kCloseBox && (fFlags & B_NOT_CLOSABLE) == 0)
					fListener->DisplayCloseRequested();
				fDecorPress = false;
			}
			break;
		}
		default:
			// Keys and the focus are the window's, never its bar's.
			break;
	}
}

void WaylandWindow::_Dismissed()
{
	// The compositor took it down: nothing more may be shown on it, and
	// shown again it is a new one.
	_DropRole();
	wl_surface_attach(fSurface, NULL, 0, 0);
	wl_surface_commit(fSurface);
	fConnection->Flush();
	// What a menu makes of a press outside it.
	fListener->DisplayMouse(DisplayListener::kMouseDown, kNowhere, B_PRIMARY_MOUSE_BUTTON, 0, system_time());
	fListener->DisplayMouse(DisplayListener::kMouseUp, kNowhere, 0, 0, system_time());
	fGrabbed = false;
}

} // namespace BPrivate
