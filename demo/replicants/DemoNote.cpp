/*
 * Makes a text view into a note that a shelf can store and bring back. Both constructors set the
 * colours through _Init, and edits pass through InsertText and DeleteText, which let BTextView
 * change the text and then post B_REPLICANT_CHANGED. Archive adds the signature under "add_on" to
 * what BTextView stored.
 */
#include "DemoNote.h"

#include "DemoSignature.h"

#include <Dragger.h>
#include <Looper.h>
#include <Message.h>
#include <Shelf.h>

namespace {

const float kDraggerSize = 7;
// Between the note's edges and its text.
const float kTextInset = 6;
const rgb_color kPaper = {255, 244, 160, 255};
const rgb_color kInk = {60, 50, 0, 255};
const rgb_color kEdge = {200, 180, 60, 255};

BRect text_rect_of(BRect bounds)
{
	return BRect(
		bounds.left + kTextInset, bounds.top + kTextInset, bounds.right - kTextInset, bounds.bottom - kTextInset);
}

} // namespace

// The text rectangle is in the view's own coordinates, hence the offset to 0, 0: a frame of (150,
// 10, 269, 89) gives (6, 6, 113, 73).
DemoNote::DemoNote(BRect frame, const char* text)
	: BTextView(frame, "DemoNote", text_rect_of(frame.OffsetToCopy(0, 0)), B_FOLLOW_NONE, B_WILL_DRAW | B_PULSE_NEEDED)
{
	_Init();
	SetText(text != NULL ? text : "");
	BRect bounds = Bounds();
	AddChild(new BDragger(BRect(bounds.right - kDraggerSize, bounds.bottom - kDraggerSize, bounds.right, bounds.bottom),
		this, B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM));
}

DemoNote::DemoNote(BMessage* archive) : BTextView(archive)
{
	_Init();
	// A note from before it could be typed into kept its words in "text".
	const char* text;
	// "_text" wins where both exist, so old words never replace typed ones.
	if (!archive->HasString("_text") && archive->FindString("text", &text) == B_OK)
		SetText(text);
	if (!archive->HasRect("_trect"))
		SetTextRect(text_rect_of(Bounds()));
}

void DemoNote::_Init()
{
	SetViewColor(kPaper);
	SetLowColor(kPaper);
	// Mode 0 leaves the font as it is and sets only the colour.
	SetFontAndColor(NULL, 0, &kInk);
}

BArchivable* DemoNote::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "DemoNote"))
		return NULL;
	return new DemoNote(archive);
}

status_t DemoNote::Archive(BMessage* into, bool deep) const
{
	status_t status = BTextView::Archive(into, deep);
	if (status == B_OK)
		status = into->AddString("add_on", DEMO_REPLICANTS_SIGNATURE);
	return status;
}

void DemoNote::Draw(BRect updateRect)
{
	// The edge is stroked last so that the text view's drawing cannot cover it.
	BTextView::Draw(updateRect);
	SetHighColor(kEdge);
	StrokeRect(Bounds());
}

void DemoNote::InsertText(const char* text, int32 length, int32 offset, const text_run_array* runs)
{
	// The text changes before the notice is posted, so an archive made in answer holds the new
	// words.
	BTextView::InsertText(text, length, offset, runs);
	_Changed();
}

void DemoNote::DeleteText(int32 fromOffset, int32 toOffset)
{
	BTextView::DeleteText(fromOffset, toOffset);
	_Changed();
}

// The words are the note's archive: the shelf it stands on writes them.
void DemoNote::_Changed()
{
	// There is no looper until the note is in a window, so text set during construction posts
	// nothing.
	if (Looper() != NULL)
		Looper()->PostMessage(B_REPLICANT_CHANGED, this);
}
