#pragma once

#include <Invoker.h>
#include <View.h>

enum { B_CONTROL_OFF = 0, B_CONTROL_ON = 1 };

// A view with a label and a value that sends its message when the user
// acts on it. Until a target is set, the message goes to the window.
// A disabled control draws greyed and ignores the mouse and the keyboard.
class B_EXPORT BControl : public BView, public BInvoker {
public:
	BControl(BRect frame, const char* name, const char* label, BMessage* message, uint32 resizingMode, uint32 flags);
	// Fields as in the reference's "Archive fields of the controls".
	BControl(BMessage* archive);
	virtual ~BControl();

	static BArchivable* Instantiate(BMessage* archive);
	virtual status_t Archive(BMessage* into, bool deep = true) const;

	virtual void AttachedToWindow();
	virtual void DetachedFromWindow();
	virtual void AllAttached();
	virtual void AllDetached();
	virtual void MessageReceived(BMessage* message);
	virtual void MakeFocus(bool focus = true);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void WindowActivated(bool active);
	virtual void SetViewColor(rgb_color color);
	using BView::SetViewColor;

	virtual void SetLabel(const char* label);
	const char* Label() const { return fLabel; }
	virtual void SetValue(int32 value);
	int32 Value() const { return fValue; }
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const { return fEnabled; }

	virtual void GetPreferredSize(float* width, float* height);
	virtual void ResizeToPreferred();

	// Sends a copy of the message (the control's own when NULL) with
	// "when", "source" and "be:value" added.
	virtual status_t Invoke(BMessage* message = NULL);

	virtual BHandler* ResolveSpecifier(
		BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property);
	virtual status_t GetSupportedSuites(BMessage* data);

protected:
	bool IsFocusChanging() const { return fFocusChanging; }
	bool IsTracking() const { return fTracking; }
	void SetTracking(bool state) { fTracking = state; }
	void SetValueNoUpdate(int32 value) { fValue = value; }

private:
	BControl(const BControl&) = delete;
	BControl& operator=(const BControl&) = delete;

	void _InitControl(const char* label);

	char* fLabel;
	int32 fValue;
	bool fEnabled;
	bool fFocusChanging;
	bool fTracking;
	// A colour given by the program or the archive wins over the parent's,
	// which a control otherwise takes when it is attached.
	bool fOwnViewColor;

private:
	// Room for the virtual methods a later minor version adds, and for its members.
	virtual void _ReservedControl1();
	virtual void _ReservedControl2();
	virtual void _ReservedControl3();
	[[maybe_unused]] uint32 _reservedControl[4];
};
