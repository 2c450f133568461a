#pragma once

#include <Rect.h>
#include <SupportDefs.h>
#include <TextView.h>

#include "app/PropertyTable.h"

#include <set>
#include <string>
#include <vector>

class BTextControl;

namespace BPrivate {

// The "Text" property of a text view and of a text control: a get answers
// the text, a set takes it from "data".
template <class Handler>
const typename PropertyTable<Handler>::Entry& text_property()
{
	static const typename PropertyTable<Handler>::Entry kText = {
		{"Text", {B_GET_PROPERTY, B_SET_PROPERTY}, {B_DIRECT_SPECIFIER}, "The text, as UTF-8.", 0, {B_STRING_TYPE}, {},
			{}},
		[](Handler* handler, PropertyRequest& request) {
			if (request.message->what == B_GET_PROPERTY)
				return request.reply.AddString("result", handler->Text());
			const char* text;
			status_t status = request.message->FindString("data", &text);
			if (status == B_OK)
				handler->SetText(text);
			return status;
		}};
	return kText;
}

// One change of the text: at offset, removed gave way to inserted.
struct TextEdit {
	int32 offset;
	std::string removed;
	std::string inserted;
};

// What one Undo() takes back: the edits in the order they were made, and
// the selection before and after them.
struct TextUndoStep {
	undo_state kind;
	std::vector<TextEdit> edits;
	int32 startBefore, endBefore;
	int32 startAfter, endAfter;
};

// A line as laid out: its bytes [start, end), the line break not counted.
struct TextLine {
	int32 start;
	int32 end;
	float width;
};

struct TextViewData {
	std::string text;
	std::vector<TextLine> lines;
	BRect textRect;
	// The text rect's distance to the view's right side, kept when the view
	// is resized.
	float rightInset = 0;
	float bottomInset = 0;
	rgb_color color;
	float ascent = 0;
	float lineHeight = 0;

	int32 selStart = 0;
	int32 selEnd = 0;
	// The end of the selection that stays while it is extended.
	int32 anchor = 0;
	// Where Up and Down keep the caret, -1 for where it is.
	float goalX = -1;
	bool caretShown = true;
	// A press in the view, selecting by characters (1), words (2) or
	// lines (3) from the range it started on.
	int32 tracking = 0;
	int32 trackStart = 0;
	int32 trackEnd = 0;

	float tabWidth = 28;
	alignment align = B_ALIGN_LEFT;
	bool selectable = true;
	bool editable = true;
	bool wrap = true;
	bool autoindent = false;
	bool doesUndo = true;
	bool hidden = false;
	bool stylable = false;
	int32 maxBytes = INT32_MAX;
	std::set<uint32> disallowed;

	std::vector<TextUndoStep> undo;
	std::vector<TextUndoStep> redo;
	// Typing goes into the last step until the caret is moved some other
	// way.
	bool typing = false;

	// The text control the view is the input of; NULL for a plain view.
	BTextControl* control = NULL;
};

// What the text control does to its input view, and hears from it.
struct TextViewAccess {
	static void SetControl(BTextView* view, BTextControl* control) { view->fData->control = control; }
	static BTextControl* Control(const BTextView* view) { return view->fData->control; }
};

} // namespace BPrivate
