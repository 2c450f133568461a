/*
 * Turns a click, or the space or enter key, into a message. The control's value doubles as the
 * pressed state: MouseDown() sets it on, MouseMoved() follows the pointer in and out of the
 * bounds, and MouseUp() sets it off and invokes if the pointer is still inside. fTracker holds the
 * press between these calls, so disabling or detaching the button has to cancel it. Window and
 * button both keep track of which button is the default, and MakeDefault() keeps the two in step.
 */
#include <Button.h>

#include <Font.h>
#include <Message.h>
#include <Window.h>

#include "interface/Accessibility.h"
#include "interface/ControlLook.h"
#include "interface/InterfaceDefsPrivate.h"
#include "interface/PressTracker.h"

#include <algorithm>
#include <cmath>

using BPrivate::ControlLook;
using BPrivate::PressTracker;

namespace {

constexpr float kMinimumWidth = 75;
constexpr float kLabelMargin = 20;
constexpr float kVerticalPadding = 12;

} // namespace

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message, uint32 resizingMode, uint32 flags)
	: BControl(frame, name, label, message, resizingMode, flags | B_WILL_DRAW),
	  fTracker(new PressTracker),
	  fDefault(false),
	  fLeavingWindow(false)
{}

BButton::BButton(BMessage* archive)
	: BControl(archive), fTracker(new PressTracker), fDefault(false), fLeavingWindow(false)
{
	bool isDefault;
	if (archive != NULL && archive->FindBool("_default", &isDefault) == B_OK)
		fDefault = isDefault;
}

BButton::~BButton()
{
	delete fTracker;
}

BArchivable* BButton::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "BButton"))
		return NULL;
	return new BButton(archive);
}

status_t BButton::Archive(BMessage* into, bool deep) const
{
	status_t status = BControl::Archive(into, deep);
	if (status == B_OK && fDefault)
		status = into->AddBool("_default", true);
	return status;
}

void BButton::Draw(BRect)
{
	uint32 flags = 0;
	if (!IsEnabled())
		flags |= ControlLook::kDisabled;
	bool pressed = Value() == B_CONTROL_ON;
	if (pressed)
		flags |= ControlLook::kPressed;
	if (fDefault)
		flags |= ControlLook::kDefault;
	BRect bounds = Bounds();
	ControlLook::DrawButton(this, bounds, flags);

	uint32 labelFlags = flags & ControlLook::kDisabled;
	// Focus is marked only in the active window, where keys would arrive.
	if (IsFocus() && Window() != NULL && Window()->IsActive())
		labelFlags |= ControlLook::kFocused;
	BRect labelFrame = bounds;
	// The label sinks with the face.
	if (pressed)
		labelFrame.OffsetBy(1, 1);
	ControlLook::DrawLabel(this, Label(), labelFrame, B_ALIGN_CENTER, labelFlags);
}

void BButton::MouseDown(BPoint where)
{
	if (!IsEnabled())
		return;
	if (!fTracker->Press(this, Bounds(), where))
		return;
	SetTracking(true);
	SetValue(B_CONTROL_ON);
}

void BButton::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	if (fTracker->IsTracking()) {
		if (fTracker->Move(where))
			SetValue(fTracker->IsPressedInside() ? B_CONTROL_ON : B_CONTROL_OFF);
		return;
	}
	BControl::MouseMoved(where, transit, dragMessage);
}

void BButton::MouseUp(BPoint where)
{
	if (!fTracker->IsTracking())
		return;
	bool inside = fTracker->Release(where);
	SetTracking(false);
	// Off before Invoke(), so the button is already up when the message goes out and its
	// "be:value" is B_CONTROL_OFF.
	SetValue(B_CONTROL_OFF);
	if (inside && IsEnabled())
		Invoke();
}

void BButton::KeyDown(const char* bytes, int32 numBytes)
{
	if (IsEnabled() && numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER)) {
		// Repeats of a held key are swallowed, not passed on, so holding it invokes once.
		if (!BPrivate::key_repeats(this))
			Invoke();
		return;
	}
	BControl::KeyDown(bytes, numBytes);
}

void BButton::AttachedToWindow()
{
	BControl::AttachedToWindow();
	// fDefault may come from an archive or from the last window, so the new window has to be told.
	if (fDefault)
		Window()->SetDefaultButton(this);
}

void BButton::DetachedFromWindow()
{
	fTracker->Cancel();
	SetTracking(false);
	SetValueNoUpdate(B_CONTROL_OFF);
	if (Window() != NULL && Window()->DefaultButton() == this) {
		// The window must forget us, but we stay the default for the next
		// window we join.
		fLeavingWindow = true;
		Window()->SetDefaultButton(NULL);
		fLeavingWindow = false;
	}
	BControl::DetachedFromWindow();
}

void BButton::SetEnabled(bool enabled)
{
	if (!enabled && fTracker->IsTracking()) {
		// The press is dropped first, so the MouseUp() still to come finds no tracking and does
		// not invoke.
		fTracker->Cancel();
		SetTracking(false);
		SetValue(B_CONTROL_OFF);
	}
	BControl::SetEnabled(enabled);
}

void BButton::GetPreferredSize(float* width, float* height)
{
	font_height fontHeight;
	GetFontHeight(&fontHeight);
	if (width != NULL) {
		// A label 40 wide gives 60 and so the minimum of 75; one 80.5 wide gives ceilf(100.5) =
		// 101.
		float labelWidth = Label() != NULL ? StringWidth(Label()) : 0;
		*width = std::max(kMinimumWidth, ceilf(labelWidth + kLabelMargin));
	}
	if (height != NULL)
		*height = ceilf(fontHeight.ascent + fontHeight.descent) + kVerticalPadding;
}

void BButton::MakeDefault(bool flag)
{
	if (fLeavingWindow)
		return;
	if (flag == fDefault)
		return;
	// Set before the window is told: if SetDefaultButton() calls back into MakeDefault(), the test
	// above ends it there.
	fDefault = flag;
	Invalidate();
	B_ACCESSIBILITY_NOTIFY(stateChanged, this);
	BWindow* window = Window();
	if (window == NULL)
		return;
	// When the flag is cleared, the window is told only if it still names this button, so a
	// default chosen since then stays.
	if (flag)
		window->SetDefaultButton(this);
	else if (window->DefaultButton() == this)
		window->SetDefaultButton(NULL);
}

status_t BButton::Invoke(BMessage* message)
{
	return BControl::Invoke(message);
}

// Room for a later minor version.
void BButton::_ReservedButton1()
{}
void BButton::_ReservedButton2()
{}
void BButton::_ReservedButton3()
{}
