/*
 * Pairs a label with a one-line text field, a child view that holds the text and takes the
 * keyboard focus for the control. Both constructors end in _InitTextControl, which makes the field
 * or adopts the one an archive brought, then links it back to the control. Through that link
 * edits, Enter and focus changes arrive at TextControlAccess at the end. An edit sends the
 * modification message and marks the control modified; Enter, or losing the focus while modified,
 * invokes the control and clears the mark.
 */
#include <TextControl.h>

#include <Message.h>
#include <TextView.h>
#include <Window.h>

#include "interface/ControlLook.h"
#include "interface/TextControlPrivate.h"
#include "interface/TextViewPrivate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using BPrivate::ControlLook;

namespace BPrivate {

// The control's state behind one pointer, made by either constructor and deleted by the
// destructor. The input is a child of the control and goes with the view tree, while the
// modification message belongs to the control and is deleted by it.
struct TextControlData {
	BTextView* input = NULL;
	BMessage* modification = NULL;
	alignment labelAlign = B_ALIGN_LEFT;
	alignment textAlign = B_ALIGN_LEFT;
	// The x at which the field's frame starts, in the control's coordinates; at 0 no label is
	// drawn.
	float divider = 0;
	// The user changed the text since the control last invoked.
	bool modified = false;
};

} // namespace BPrivate

namespace {

const char* const kInputName = "_input_";
// Between the label and the field, and between the field's frame and its
// text.
constexpr float kLabelGap = 5;
constexpr float kFrameInset = 2;
constexpr float kTextInset = 2;

const BPrivate::PropertyTable<BTextControl> kTextControlProperties = {BPrivate::text_property<BTextControl>()};

// Takes an int32 so that a number from an archive is checked before it is cast to the enum.
bool valid_alignment(int32 align)
{
	return align == B_ALIGN_LEFT || align == B_ALIGN_RIGHT || align == B_ALIGN_CENTER;
}

} // namespace

BTextControl::BTextControl(BRect frame, const char* name, const char* label, const char* initialText, BMessage* message,
	uint32 resizingMode, uint32 flags)
	: BControl(frame, name, label, message, resizingMode, flags | B_WILL_DRAW | B_FRAME_EVENTS),
	  fData(new BPrivate::TextControlData)
{
	// The gap is added after rounding up: a label 37.4 wide gives 38 + 5 = 43, and no label or an
	// empty one gives 0.
	fData->divider = label != NULL && label[0] != '\0' ? ceilf(StringWidth(label)) + kLabelGap : 0;
	_InitTextControl(initialText);
}

BTextControl::BTextControl(BMessage* archive) : BControl(archive), fData(new BPrivate::TextControlData)
{
	if (archive != NULL) {
		int32 align;
		if (archive->FindInt32("_a_label", &align) == B_OK && valid_alignment(align))
			fData->labelAlign = alignment(align);
		if (archive->FindInt32("_a_text", &align) == B_OK && valid_alignment(align))
			fData->textAlign = alignment(align);
		float divider;
		// A divider that is not finite or is negative would spoil every frame computed from it, so
		// the default of 0 stays instead.
		if (archive->FindFloat("_divide", &divider) == B_OK && std::isfinite(divider) && divider >= 0)
			fData->divider = divider;
		BMessage* modification = new BMessage;
		if (archive->FindMessage("_mod_msg", modification) == B_OK)
			fData->modification = modification;
		else
			delete modification;
	}
	// A deep archive brought the field back as a child.
	for (int32 i = 0; i < CountChildren(); i++) {
		BTextView* input = dynamic_cast<BTextView*>(ChildAt(i));
		// Matched by type and name, since a deep archive may hold other children too.
		if (input != NULL && input->Name() != NULL && strcmp(input->Name(), kInputName) == 0) {
			fData->input = input;
			break;
		}
	}
	// Read only when no field came back: a restored field already has its own text.
	const char* text = NULL;
	if (fData->input == NULL && archive != NULL)
		archive->FindString("_text", &text);
	_InitTextControl(text);
}

void BTextControl::_InitTextControl(const char* initialText)
{
	SetFlags(Flags() | B_FRAME_EVENTS);
	// Read before the flag is cleared below, as both the new field and the handover of the focus
	// depend on it.
	bool navigable = (Flags() & B_NAVIGABLE) != 0;
	if (fData->input == NULL) {
		BRect frame = _InputFrame();
		font_height height;
		GetFontHeight(&height);
		float lineHeight = ceilf(height.ascent + height.descent + height.leading);
		// Centres one line in the field: a frame of height 19 covers 20 pixels, so a line of 14
		// gets top 3 and runs to 16. A line taller than the field starts at 0 rather than above
		// it.
		float top = std::max(0.0f, floorf((frame.Height() + 1 - lineHeight) / 2));
		BRect textRect(kTextInset, top, frame.Width() - kTextInset, top + lineHeight - 1);
		fData->input = new BTextView(frame, kInputName, textRect, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
			B_WILL_DRAW | B_PULSE_NEEDED | (navigable ? uint32(B_NAVIGABLE) : 0));
		fData->input->SetWordWrap(false);
		fData->input->SetText(initialText);
		AddChild(fData->input);
	}
	// The field takes the focus for the control, in the control's place in
	// the order of Tab.
	if (navigable) {
		SetFlags(Flags() & ~B_NAVIGABLE);
		fData->input->SetFlags(fData->input->Flags() | B_NAVIGABLE);
	}
	// Done for a new and a restored field alike, so the control's alignment wins over what the
	// field was archived with.
	fData->input->SetAlignment(fData->textAlign);
	BPrivate::TextViewAccess::SetControl(fData->input, this);
}

BTextControl::~BTextControl()
{
	// The field outlives this body, as the base class deletes the children later. The link is cut
	// first so that nothing the field does on its way out reaches the freed fData.
	if (fData->input != NULL)
		BPrivate::TextViewAccess::SetControl(fData->input, NULL);
	delete fData->modification;
	delete fData;
}

BArchivable* BTextControl::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "BTextControl"))
		return NULL;
	return new BTextControl(archive);
}

// Stops at the first field that cannot be added and returns that error.
status_t BTextControl::Archive(BMessage* into, bool deep) const
{
	status_t status = BControl::Archive(into, deep);
	if (status == B_OK)
		status = into->AddInt32("_a_label", int32(fData->labelAlign));
	if (status == B_OK)
		status = into->AddInt32("_a_text", int32(fData->textAlign));
	if (status == B_OK)
		status = into->AddFloat("_divide", fData->divider);
	if (status == B_OK && fData->modification != NULL)
		status = into->AddMessage("_mod_msg", fData->modification);
	// A shallow archive has no field to bring the text back in.
	if (status == B_OK && !deep)
		status = into->AddString("_text", Text());
	return status;
}

// The field's rectangle inside its frame: with the divider at 43 and bounds of 0, 0 to 199, 23 it
// is 45, 2 to 197, 21. In a control too small for it, the right and bottom edges stay one past the
// left and top, so the rectangle never turns inside out.
BRect BTextControl::_InputFrame() const
{
	BRect bounds = Bounds();
	return BRect(fData->divider + kFrameInset, kFrameInset,
		std::max(fData->divider + kFrameInset + 1, bounds.right - kFrameInset),
		std::max(kFrameInset + 1, bounds.bottom - kFrameInset));
}

void BTextControl::_LayoutInput()
{
	if (fData->input == NULL)
		return;
	BRect frame = _InputFrame();
	fData->input->MoveTo(frame.LeftTop());
	fData->input->ResizeTo(frame.Width(), frame.Height());
	Invalidate();
}

void BTextControl::SetText(const char* text)
{
	fData->input->SetText(text);
	// Cleared after the field has the new text, so text set by the program is not taken for a
	// user's edit and does not invoke the control when the focus leaves.
	fData->modified = false;
}

const char* BTextControl::Text() const
{
	return fData->input->Text();
}

int32 BTextControl::TextLength() const
{
	return fData->input->TextLength();
}

// The control owns the message from here on and deletes it when another replaces it or the control
// goes; NULL turns the notice off.
void BTextControl::SetModificationMessage(BMessage* message)
{
	delete fData->modification;
	fData->modification = message;
}

BMessage* BTextControl::ModificationMessage() const
{
	return fData->modification;
}

void BTextControl::SetAlignment(alignment label, alignment text)
{
	// Each alignment is checked on its own: an invalid one leaves its old value and does not hold
	// back the other.
	if (valid_alignment(label))
		fData->labelAlign = label;
	if (valid_alignment(text)) {
		fData->textAlign = text;
		fData->input->SetAlignment(text);
	}
	Invalidate();
}

void BTextControl::GetAlignment(alignment* label, alignment* text) const
{
	if (label != NULL)
		*label = fData->labelAlign;
	if (text != NULL)
		*text = fData->textAlign;
}

void BTextControl::SetDivider(float position)
{
	if (!std::isfinite(position) || position < 0)
		return;
	fData->divider = floorf(position);
	_LayoutInput();
}

float BTextControl::Divider() const
{
	return fData->divider;
}

BTextView* BTextControl::TextView() const
{
	return fData->input;
}

void BTextControl::Draw(BRect)
{
	BRect bounds = Bounds();
	uint32 flags = IsEnabled() ? 0 : uint32(ControlLook::kDisabled);
	// The label ends one pixel before the divider and the frame starts on it, at 42 and 43 for a
	// divider of 43.
	if (fData->divider > 0)
		ControlLook::DrawLabel(
			this, Label(), BRect(bounds.left, bounds.top, fData->divider - 1, bounds.bottom), fData->labelAlign, flags);
	// The frame shows focus only in an active window, which is why WindowActivated and
	// FocusChanged both invalidate the control.
	bool focused = fData->input->IsFocus() && Window() != NULL && Window()->IsActive();
	BRect frame = _InputFrame().InsetByCopy(-kFrameInset, -kFrameInset);
	ControlLook::DrawScrollViewFrame(this, frame, B_FANCY_BORDER, flags | (focused ? ControlLook::kFocused : 0));
}

void BTextControl::MouseDown(BPoint where)
{
	// A click on the label or the frame puts the caret in the field.
	if (!IsEnabled())
		return;
	if (!fData->input->IsFocus())
		fData->input->MakeFocus(true);
	BControl::MouseDown(where);
}

void BTextControl::AttachedToWindow()
{
	BControl::AttachedToWindow();
	// SetEnabled returns early when the state does not change, so a control that is already
	// disabled when attached has its field locked and coloured here.
	if (!IsEnabled()) {
		fData->input->MakeEditable(false);
		fData->input->SetViewColor(ControlLook::PanelColor());
	}
}

// The control passes the focus on to its field, and refuses to take it while disabled; giving it
// up is allowed either way.
void BTextControl::MakeFocus(bool focus)
{
	if (focus && !IsEnabled())
		return;
	if (fData->input != NULL && focus != fData->input->IsFocus())
		fData->input->MakeFocus(focus);
}

void BTextControl::SetEnabled(bool enabled)
{
	if (enabled == IsEnabled())
		return;
	// The focus is given up while the control still counts as enabled, before the field is locked.
	if (!enabled && fData->input->IsFocus())
		fData->input->MakeFocus(false);
	BControl::SetEnabled(enabled);
	fData->input->MakeEditable(enabled);
	fData->input->MakeSelectable(enabled);
	fData->input->SetViewColor(enabled ? ui_color(B_DOCUMENT_BACKGROUND_COLOR) : ControlLook::PanelColor());
	fData->input->Invalidate();
}

void BTextControl::SetLabel(const char* label)
{
	BControl::SetLabel(label);
	Invalidate();
}

void BTextControl::FrameResized(float width, float height)
{
	BControl::FrameResized(width, height);
	Invalidate();
}

void BTextControl::WindowActivated(bool active)
{
	BControl::WindowActivated(active);
	Invalidate();
}

void BTextControl::MessageReceived(BMessage* message)
{
	if (!kTextControlProperties.Answer(this, message))
		BControl::MessageReceived(message);
}

void BTextControl::GetPreferredSize(float* width, float* height)
{
	font_height fontHeight;
	GetFontHeight(&fontHeight);
	// Never narrower than the control is now; otherwise room for the label, the insets and 20
	// more: 43 + 8 + 20 = 71 for a divider of 43.
	if (width != NULL)
		*width = std::max(Bounds().Width(), fData->divider + 2 * (kFrameInset + kTextInset) + 20);
	if (height != NULL)
		*height = ceilf(fontHeight.ascent + fontHeight.descent + fontHeight.leading) + 2 * (kFrameInset + kTextInset);
}

void BTextControl::ResizeToPreferred()
{
	float width;
	float height;
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
	_LayoutInput();
}

status_t BTextControl::Invoke(BMessage* message)
{
	// Cleared before the message goes out, so that Enter followed by leaving the field invokes
	// once, while an edit made during the invocation still counts as new.
	fData->modified = false;
	return BControl::Invoke(message);
}

BHandler* BTextControl::ResolveSpecifier(
	BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property)
{
	BHandler* target;
	if (kTextControlProperties.Resolve(this, message, index, specifier, what, property, &target))
		return target;
	return BControl::ResolveSpecifier(message, index, specifier, what, property);
}

status_t BTextControl::GetSupportedSuites(BMessage* data)
{
	status_t status = kTextControlProperties.AddSuite(data, "suite/vnd.Be-text-control");
	return status == B_OK ? BControl::GetSupportedSuites(data) : status;
}

namespace BPrivate {

// Calls BControl's Invoke by name, past the override above: that one would clear the mark just
// set, and leaving the field would then no longer invoke the control.
void TextControlAccess::TextChanged(BTextControl* control)
{
	control->fData->modified = true;
	if (control->fData->modification != NULL)
		control->BControl::Invoke(control->fData->modification);
}

// Enter invokes whether or not the text was modified.
void TextControlAccess::EnterPressed(BTextControl* control)
{
	control->Invoke();
}

void TextControlAccess::FocusChanged(BTextControl* control, bool focus)
{
	control->Invalidate();
	if (focus) {
		// Tabbed into, the whole text is there to be typed over.
		BMessage* current = control->Window() != NULL ? control->Window()->CurrentMessage() : NULL;
		// Only a key press selects the text; focus gained by a click or from code leaves the
		// selection alone.
		if (current != NULL && current->what == B_KEY_DOWN)
			control->fData->input->SelectAll();
		return;
	}
	// Leaving the field commits an edit that Enter has not already sent; an unchanged text sends
	// nothing.
	if (control->fData->modified)
		control->Invoke();
}

} // namespace BPrivate

// Room for a later minor version.
void BTextControl::_ReservedTextControl1()
{}
void BTextControl::_ReservedTextControl2()
{}
void BTextControl::_ReservedTextControl3()
{}
