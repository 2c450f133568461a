#pragma once

#include <Control.h>

class BTextView;

namespace BPrivate {
struct TextControlAccess;
struct TextControlData;
} // namespace BPrivate

// A label and one line of text to type in: a BTextView child ("_input_")
// right of the divider, which takes the focus for the control. Enter
// invokes the control's message, and so does leaving it with the text
// changed; each change the user makes sends the modification message.
// Text() is the text, and B_GET_PROPERTY and B_SET_PROPERTY of "Value"
// and "Text" get and set it as a string.
//
// Fields as in the reference's "Archive fields of the controls".
class B_EXPORT BTextControl : public BControl {
public:
	BTextControl(BRect frame, const char* name, const char* label, const char* initialText, BMessage* message,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	BTextControl(BMessage* archive);
	virtual ~BTextControl();

	static BArchivable* Instantiate(BMessage* archive);
	virtual status_t Archive(BMessage* into, bool deep = true) const;

	virtual void SetText(const char* text);
	const char* Text() const;
	int32 TextLength() const;

	// The message sent at each change the user makes (taken over; NULL
	// for none), with "when" and "source" added.
	virtual void SetModificationMessage(BMessage* message);
	BMessage* ModificationMessage() const;

	virtual void SetAlignment(alignment label, alignment text);
	void GetAlignment(alignment* label, alignment* text) const;
	// Where the label ends and the text begins, from the control's left.
	virtual void SetDivider(float position);
	float Divider() const;
	BTextView* TextView() const;

	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void AttachedToWindow();
	virtual void MakeFocus(bool focus = true);
	virtual void SetEnabled(bool enabled);
	virtual void SetLabel(const char* label);
	virtual void FrameResized(float width, float height);
	virtual void WindowActivated(bool active);
	virtual void MessageReceived(BMessage* message);
	virtual void GetPreferredSize(float* width, float* height);
	virtual void ResizeToPreferred();
	virtual status_t Invoke(BMessage* message = NULL);
	virtual BHandler* ResolveSpecifier(
		BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property);
	virtual status_t GetSupportedSuites(BMessage* data);

private:
	friend struct BPrivate::TextControlAccess;

	BTextControl(const BTextControl&) = delete;
	BTextControl& operator=(const BTextControl&) = delete;

	void _InitTextControl(const char* initialText);
	void _LayoutInput();
	BRect _InputFrame() const;

	BPrivate::TextControlData* fData;

private:
	// Room for the virtual methods a later minor version adds.
	virtual void _ReservedTextControl1();
	virtual void _ReservedTextControl2();
	virtual void _ReservedTextControl3();
};
