/*
 * Stands in for a view that could not be made from its archive: it draws a grey box with the class
 * name and the reason, and carries a dragger in its corner. Archive() hands back the archive it
 * was given, so the original's data outlives a save. Draw() keeps the shortened texts until the
 * width or the line layout changes.
 */
#include "interface/ZombieView.h"

#include <Alert.h>
#include <Dragger.h>

namespace BPrivate {

namespace {

const rgb_color kZombieFill = {200, 200, 200, 255};
const rgb_color kZombieBorder = {96, 96, 96, 255};
const rgb_color kZombieText = {0, 0, 0, 255};
const rgb_color kZombieReason = {64, 64, 64, 255};
const float kDraggerSize = 7;
const float kInset = 4;
// Below this height the reason shares the class name's line.
const float kTwoLines = 28;

} // namespace

ZombieView::ZombieView(
	BRect frame, const char* name, const char* className, const std::string& reason, const BMessage* archive)
	: BView(frame, name != NULL && name[0] != '\0' ? name : "zombie", B_FOLLOW_NONE, B_WILL_DRAW),
	  fClassName(className != NULL && className[0] != '\0' ? className : "(unknown)"),
	  fReason(reason),
	  fArchive(archive),
	  fFittedWidth(-1),
	  fFittedTwoLines(false)
{
	SetViewColor(kZombieFill);
	SetLowColor(kZombieFill);
	BRect bounds = Bounds();
	AddChild(new BDragger(BRect(bounds.right - kDraggerSize, bounds.bottom - kDraggerSize, bounds.right, bounds.bottom),
		this, B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM));
}

// Copies the kept archive instead of archiving this view, so what gets saved is the original's
// data. The assignment replaces the whole message, which is why the caller's what code is put
// aside and restored.
status_t ZombieView::Archive(BMessage* into, bool) const
{
	if (into == NULL || fArchive == NULL)
		return B_BAD_VALUE;
	uint32 what = into->what;
	*into = *fArchive;
	into->what = what;
	return B_OK;
}

std::string ZombieView::_Fitted(const std::string& text, float width) const
{
	if (StringWidth(text.c_str()) <= width)
		return text;
	const std::string ellipsis = "\u2026";
	// The longest start of the text, cut at a character, that fits with
	// the ellipsis: found by halves, as a reason may be long.
	size_t low = 0;
	size_t high = text.size();
	while (low < high) {
		// Rounding up puts middle above low, so a round always moves on: with low 4 and high 5 it
		// tries 5. Stepping back over continuation bytes (10xxxxxx) keeps a UTF-8 character whole.
		size_t middle = (low + high + 1) / 2;
		while (middle > low && (static_cast<unsigned char>(text[middle]) & 0xc0) == 0x80)
			middle--;
		if (middle == low)
			break;
		if (StringWidth((text.substr(0, middle) + ellipsis).c_str()) <= width)
			low = middle;
		else
			high = middle - 1;
	}
	while (low > 0 && (static_cast<unsigned char>(text[low]) & 0xc0) == 0x80)
		low--;
	return text.substr(0, low) + ellipsis;
}

void ZombieView::Draw(BRect)
{
	BRect bounds = Bounds();
	SetHighColor(kZombieFill);
	FillRect(bounds);
	SetHighColor(kZombieBorder);
	StrokeRect(bounds);
	// A view 100 wide leaves 85 for text: 4 off each side and 7 for the dragger.
	float width = bounds.Width() - 2 * kInset - kDraggerSize;
	// An empty reason gives one line with just the class name, whatever the height.
	bool twoLines = bounds.Height() >= kTwoLines && !fReason.empty();
	// Fitted once a size: a shelf may show thousands.
	if (width != fFittedWidth || twoLines != fFittedTwoLines) {
		fFittedWidth = width;
		fFittedTwoLines = twoLines;
		if (twoLines) {
			fFitted[0] = _Fitted(fClassName, width);
			fFitted[1] = _Fitted(fReason, width);
		} else
			fFitted[0] = _Fitted(fReason.empty() ? fClassName : fClassName + ": " + fReason, width);
	}
	SetHighColor(kZombieText);
	if (!twoLines) {
		DrawString(fFitted[0].c_str(), BPoint(bounds.left + kInset, bounds.top + 14));
		return;
	}
	DrawString(fFitted[0].c_str(), BPoint(bounds.left + kInset, bounds.top + 13));
	SetHighColor(kZombieReason);
	DrawString(fFitted[1].c_str(), BPoint(bounds.left + kInset, bounds.top + 25));
}

void ZombieView::AboutRequested()
{
	std::string text = fClassName +
		" could not be brought to life here: " + (fReason.empty() ? std::string("no reason was given") : fReason) +
		".\n\nIts archive is kept as it came. \u201cTry again\u201d in its handle's menu tries once more.";
	BAlert* alert =
		new BAlert(("About " + fClassName).c_str(), text.c_str(), "OK", NULL, NULL, B_WIDTH_AS_USUAL, B_INFO_ALERT);
	// With NULL, Go() returns at once, so this view's window keeps running while the alert is
	// open.
	alert->Go(NULL);
}

} // namespace BPrivate
