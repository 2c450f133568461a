#pragma once

#include <Control.h>

namespace BPrivate {
class PressTracker;
} // namespace BPrivate

// A push button: invokes when it is released with the pointer still over
// it, or with space or Enter while it has the focus. The window's default
// button takes Enter when no other view does and draws a heavier frame.
class B_EXPORT BButton : public BControl {
public:
	BButton(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	BButton(BMessage* archive);
	virtual ~BButton();

	static BArchivable* Instantiate(BMessage* archive);
	virtual status_t Archive(BMessage* into, bool deep = true) const;

	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void AttachedToWindow();
	virtual void DetachedFromWindow();
	virtual void SetEnabled(bool enabled);
	virtual void GetPreferredSize(float* width, float* height);

	// Tells the window too; a button not in a window remembers it and
	// becomes the default when it is attached.
	virtual void MakeDefault(bool flag);
	bool IsDefault() const { return fDefault; }

	virtual status_t Invoke(BMessage* message = NULL);

private:
	BButton(const BButton&) = delete;
	BButton& operator=(const BButton&) = delete;

	BPrivate::PressTracker* fTracker;
	bool fDefault;
	bool fLeavingWindow;

private:
	// Room for the virtual methods a later minor version adds.
	virtual void _ReservedButton1();
	virtual void _ReservedButton2();
	virtual void _ReservedButton3();
};
