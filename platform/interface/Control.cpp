/*
 * Gives a view a label, a value, an enabled state and a message to send when it is used.
 * SetLabel(), SetValue() and SetEnabled() share one pattern: an unchanged state returns at once, a
 * changed one is stored, redrawn and reported to accessibility. Invoke() sends a copy of the
 * message with the value added, by default to the window the control is attached to. Scripting
 * messages are matched against kControlProperties and go through the same setters; what the table
 * does not answer goes on to BView.
 */
#include <Control.h>

#include <Message.h>
#include <Window.h>

#include "app/PropertyTable.h"
#include "interface/Accessibility.h"
#include "interface/ControlLook.h"
#include "interface/WindowData.h"
#include "interface/WindowPrivate.h"

#include <cstdlib>
#include <cstring>

using BPrivate::ControlLook;

namespace {

using BPrivate::PropertyRequest;

// What a control answers about itself, by scripting: a get answers the
// value, a set takes it from "data".
const BPrivate::PropertyTable<BControl> kControlProperties = {
	{{"Enabled", {B_GET_PROPERTY, B_SET_PROPERTY}, {B_DIRECT_SPECIFIER}, "Whether the control takes input.", 0,
		 {B_BOOL_TYPE}, {}, {}},
		[](BControl* control, PropertyRequest& request) {
			bool enabled;
			if (request.message->what == B_GET_PROPERTY)
				return request.reply.AddBool("result", control->IsEnabled());
			status_t status = request.message->FindBool("data", &enabled);
			if (status == B_OK)
				control->SetEnabled(enabled);
			return status;
		}},
	{{"Label", {B_GET_PROPERTY, B_SET_PROPERTY}, {B_DIRECT_SPECIFIER}, "The control's label.", 0, {B_STRING_TYPE}, {},
		 {}},
		[](BControl* control, PropertyRequest& request) {
			const char* label;
			if (request.message->what == B_GET_PROPERTY)
				return request.reply.AddString("result", control->Label() != NULL ? control->Label() : "");
			status_t status = request.message->FindString("data", &label);
			if (status == B_OK)
				control->SetLabel(label);
			return status;
		}},
	{{"Value", {B_GET_PROPERTY, B_SET_PROPERTY}, {B_DIRECT_SPECIFIER}, "The control's value.", 0, {B_INT32_TYPE}, {},
		 {}},
		[](BControl* control, PropertyRequest& request) {
			int32 value;
			if (request.message->what == B_GET_PROPERTY)
				return request.reply.AddInt32("result", control->Value());
			// SetValue() does not call Invoke() here, so setting the value by script sends no
			// message to the target.
			status_t status = request.message->FindInt32("data", &value);
			if (status == B_OK)
				control->SetValue(value);
			return status;
		}},
};

} // namespace

BControl::BControl(
	BRect frame, const char* name, const char* label, BMessage* message, uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags), BInvoker(message, NULL, NULL)
{
	_InitControl(label);
}

BControl::BControl(BMessage* archive) : BView(archive), BInvoker()
{
	const char* label = NULL;
	if (archive != NULL)
		archive->FindString("_label", &label);
	// Runs before the other fields are read, since it resets the members to their defaults; an
	// absent field then keeps its default. The label is copied, as the string belongs to the
	// archive.
	_InitControl(label);
	if (archive == NULL)
		return;
	fOwnViewColor = archive->HasData("_color", B_RGB_COLOR_TYPE);
	BMessage* message = new BMessage;
	// SetMessage() takes the message over, so it is deleted here only when the archive has none.
	if (archive->FindMessage("_msg", message) == B_OK)
		SetMessage(message);
	else
		delete message;
	int32 value;
	if (archive->FindInt32("_val", &value) == B_OK)
		fValue = value;
	bool disabled;
	if (archive->FindBool("_disable", &disabled) == B_OK)
		fEnabled = !disabled;
}

void BControl::_InitControl(const char* label)
{
	fLabel = label != NULL ? strdup(label) : NULL;
	fValue = B_CONTROL_OFF;
	fEnabled = true;
	fFocusChanging = false;
	fTracking = false;
	fOwnViewColor = false;
}

BControl::~BControl()
{
	free(fLabel);
}

BArchivable* BControl::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "BControl"))
		return NULL;
	return new BControl(archive);
}

status_t BControl::Archive(BMessage* into, bool deep) const
{
	status_t status = BView::Archive(into, deep);
	if (status != B_OK)
		return status;
	if (Message() != NULL)
		into->AddMessage("_msg", Message());
	if (fLabel != NULL)
		into->AddString("_label", fLabel);
	// Only what differs from the defaults of _InitControl() is stored, so an enabled control that
	// is off adds neither of these.
	if (fValue != B_CONTROL_OFF)
		into->AddInt32("_val", fValue);
	if (!fEnabled)
		into->AddBool("_disable", true);
	return B_OK;
}

void BControl::AttachedToWindow()
{
	if (!fOwnViewColor) {
		ControlLook::AdoptParentColors(this);
		// The adopted colour stays the parent's, not our own.
		fOwnViewColor = false;
	}
	// A target set before the control was attached stays; without one the message goes to the
	// window.
	if (!Messenger().IsValid())
		SetTarget(Window());
	BView::AttachedToWindow();
}

void BControl::DetachedFromWindow()
{
	BView::DetachedFromWindow();
}

void BControl::AllAttached()
{
	BView::AllAttached();
}

void BControl::AllDetached()
{
	BView::AllDetached();
}

void BControl::MessageReceived(BMessage* message)
{
	if (message != NULL && !kControlProperties.Answer(this, message))
		BView::MessageReceived(message);
}

void BControl::MakeFocus(bool focus)
{
	// A disabled control takes no focus, but may lose it. No early return
	// when the state seems unchanged: the window has already moved the
	// focus when it tells the old view, which must still draw again.
	if (focus && !fEnabled)
		return;
	// Raised only while the base class moves the focus, so that code called from there can tell
	// that a change is under way.
	fFocusChanging = true;
	BView::MakeFocus(focus);
	fFocusChanging = false;
	Invalidate();
}

void BControl::KeyDown(const char* bytes, int32 numBytes)
{
	if (!fEnabled)
		return;
	BView::KeyDown(bytes, numBytes);
}

void BControl::MouseDown(BPoint where)
{
	BView::MouseDown(where);
}

void BControl::MouseUp(BPoint where)
{
	BView::MouseUp(where);
}

void BControl::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	BView::MouseMoved(where, transit, dragMessage);
}

void BControl::WindowActivated(bool active)
{
	// A button marks its focus only in an active window, so the mark has to come or go here.
	if (IsFocus())
		Invalidate();
	BView::WindowActivated(active);
}

void BControl::SetViewColor(rgb_color color)
{
	fOwnViewColor = true;
	BView::SetViewColor(color);
}

void BControl::SetLabel(const char* label)
{
	// strcmp() cannot take NULL, so NULL is handled apart; NULL and an empty label count as
	// different.
	if (label != NULL && fLabel != NULL && strcmp(label, fLabel) == 0)
		return;
	if (label == NULL && fLabel == NULL)
		return;
	free(fLabel);
	fLabel = label != NULL ? strdup(label) : NULL;
	Invalidate();
	if (Window() != NULL)
		B_ACCESSIBILITY_NOTIFY(nameChanged, Window(), this);
}

void BControl::SetValue(int32 value)
{
	if (value == fValue)
		return;
	fValue = value;
	Invalidate();
	B_ACCESSIBILITY_NOTIFY(stateChanged, this);
}

void BControl::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	// Stored before the focus moves on, so MakeFocus(true) would refuse this control if it came up
	// again as the next one.
	fEnabled = enabled;
	// The keyboard goes on to the next control rather than nowhere.
	if (!enabled && IsFocus()) {
		BPrivate::WindowAccess::Data(Window())->Input().MoveFocus(true);
		// Still focused means no other view took the focus, so it is given up.
		if (IsFocus())
			MakeFocus(false);
	}
	Invalidate();
	B_ACCESSIBILITY_NOTIFY(stateChanged, this);
}

void BControl::GetPreferredSize(float* width, float* height)
{
	BView::GetPreferredSize(width, height);
}

void BControl::ResizeToPreferred()
{
	BView::ResizeToPreferred();
}

status_t BControl::Invoke(BMessage* message)
{
	bool notify = false;
	InvokeKind(&notify);
	// For a notification a NULL message is not replaced by the control's own, so the call ends
	// with B_BAD_VALUE below.
	if (message == NULL && !notify)
		message = Message();
	if (message == NULL)
		return B_BAD_VALUE;
	// The fields are added to a copy, as the control's own message would otherwise gather another
	// set of them with each call.
	BMessage copy(*message);
	copy.AddInt64("when", system_time());
	copy.AddPointer("source", this);
	copy.AddInt32("be:value", fValue);
	return BInvoker::Invoke(&copy);
}

BHandler* BControl::ResolveSpecifier(
	BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property)
{
	BHandler* target;
	if (kControlProperties.Resolve(this, message, index, specifier, what, property, &target))
		return target;
	return BView::ResolveSpecifier(message, index, specifier, what, property);
}

status_t BControl::GetSupportedSuites(BMessage* data)
{
	status_t status = kControlProperties.AddSuite(data, "suite/vnd.Be-control");
	// If the control's own suite cannot be added, that error is returned and BView is not asked.
	return status == B_OK ? BView::GetSupportedSuites(data) : status;
}

// Room for a later minor version.
void BControl::_ReservedControl1()
{}
void BControl::_ReservedControl2()
{}
void BControl::_ReservedControl3()
{}
