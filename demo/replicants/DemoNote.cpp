#include "DemoNote.h"

#include "DemoSignature.h"

#include <Dragger.h>
#include <Font.h>
#include <Message.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

const float kDraggerSize = 7;
// Between the note's edges and its text.
const float kTextInset = 6;

} // namespace

DemoNote::DemoNote(BRect frame, const char* text)
	: BView(frame, "DemoNote", B_FOLLOW_NONE, B_WILL_DRAW), fText(text != NULL ? text : "")
{
	SetViewColor(255, 244, 160);
	BRect bounds = Bounds();
	AddChild(new BDragger(BRect(bounds.right - kDraggerSize, bounds.bottom - kDraggerSize, bounds.right, bounds.bottom),
		this, B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM));
}

DemoNote::DemoNote(BMessage* archive) : BView(archive)
{
	const char* text;
	if (archive->FindString("text", &text) == B_OK)
		fText = text;
}

BArchivable* DemoNote::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "DemoNote"))
		return NULL;
	return new DemoNote(archive);
}

status_t DemoNote::Archive(BMessage* into, bool deep) const
{
	status_t status = BView::Archive(into, deep);
	if (status == B_OK)
		status = into->AddString("text", fText.c_str());
	if (status == B_OK)
		status = into->AddString("add_on", DEMO_REPLICANTS_SIGNATURE);
	return status;
}

void DemoNote::Draw(BRect)
{
	BRect bounds = Bounds();
	SetHighColor(60, 50, 0);
	SetLowColor(ViewColor());
	// Word by word, a new line where the next would not fit: a larger font
	// takes more lines.
	font_height height;
	GetFontHeight(&height);
	float lineHeight = ceilf(height.ascent + height.descent + height.leading);
	float room = bounds.Width() - 2 * kTextInset;
	BPoint where(bounds.left + kTextInset, bounds.top + 16);
	std::string line;
	size_t start = 0;
	while (start <= fText.size()) {
		size_t end = std::min(fText.find(' ', start), fText.size());
		std::string word = fText.substr(start, end - start);
		std::string longer = line.empty() ? word : line + " " + word;
		if (!line.empty() && StringWidth(longer.c_str()) > room) {
			DrawString(line.c_str(), where);
			where.y += lineHeight;
			longer = word;
		}
		line = longer;
		start = end + 1;
	}
	DrawString(line.c_str(), where);
	SetHighColor(200, 180, 60);
	StrokeRect(bounds);
}
