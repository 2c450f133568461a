#pragma once

#include <View.h>

// One line of text in the view's font and high colour, on its baseline at
// top plus ascent, aligned left, right or centred in the bounds.
class B_EXPORT BStringView : public BView {
public:
	BStringView(BRect frame, const char* name, const char* text, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW);
	BStringView(BMessage* archive);
	virtual ~BStringView();

	static BArchivable* Instantiate(BMessage* archive);
	virtual status_t Archive(BMessage* into, bool deep = true) const;

	virtual void Draw(BRect updateRect);
	virtual void AttachedToWindow();
	virtual void SetViewColor(rgb_color color);
	using BView::SetViewColor;
	virtual void SetFont(const BFont* font, uint32 mask = 0x000001FF);
	virtual void GetPreferredSize(float* width, float* height);

	void SetText(const char* text);
	const char* Text() const { return fText; }
	void SetAlignment(alignment flag);
	alignment Alignment() const { return fAlign; }

private:
	BStringView(const BStringView&) = delete;
	BStringView& operator=(const BStringView&) = delete;

	char* fText;
	alignment fAlign;
	bool fOwnViewColor;

private:
	// Room for the virtual methods a later minor version adds, and for its members.
	virtual void _ReservedStringView1();
	virtual void _ReservedStringView2();
	virtual void _ReservedStringView3();
	[[maybe_unused]] uint32 _reservedStringView[4];
};
