#pragma once

#include <Font.h>
#include <View.h>

class BClipboard;
class BTextControl;

namespace BPrivate {
struct TextViewData;
struct TextViewAccess;
} // namespace BPrivate

// What one run of text looks like. A text view here is plain: one font and
// one colour for all of its text, so only the first run counts.
struct text_run {
	int32 offset;
	BFont font;
	rgb_color color;
};

// Runs of text, count of them, in the order of their offsets.
struct text_run_array {
	int32 count;
	text_run runs[1];
};

// What Undo() would undo.
enum undo_state { B_UNDO_UNAVAILABLE, B_UNDO_TYPING, B_UNDO_CUT, B_UNDO_PASTE, B_UNDO_CLEAR, B_UNDO_DROP };

// Plain text, UTF-8, that the user can select, edit, copy and paste: a
// caret, a selection made with the mouse (a double click takes a word, a
// triple click a line; Shift extends) or the keyboard (Shift with the
// arrows, Home, End and the page keys; Alt or Ctrl with Left and Right go
// by words, Ctrl with Home and End to the ends), undo and redo (Ctrl+Z,
// Ctrl+Shift+Z), cut, copy, paste and select all (Ctrl+X, C, V, A; and
// the messages B_CUT, B_COPY, B_PASTE, B_SELECT_ALL, B_UNDO and B_REDO).
// What is selected is also the desktop's primary selection, which the
// middle button pastes. Offsets count bytes and always fall between
// characters.
//
// The text is laid out in the text rect (the view's own coordinates),
// wrapped at its width unless word wrap is off; a text view in a
// BScrollView keeps its bars' range to its text and scrolls to the caret.
// A view that follows its parent's width keeps the text rect's distance to
// its sides when it is resized.
//
// Fields as in the reference's "Archive fields of the controls"; its
// scripting suite ("suite/vnd.Be-text-view") gets and sets "Text".
class B_EXPORT BTextView : public BView {
public:
	BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode,
		uint32 flags = B_WILL_DRAW | B_PULSE_NEEDED);
	BTextView(BRect frame, const char* name, BRect textRect, const BFont* font, const rgb_color* color,
		uint32 resizingMode, uint32 flags);
	BTextView(BMessage* archive);
	virtual ~BTextView();

	static BArchivable* Instantiate(BMessage* archive);
	virtual status_t Archive(BMessage* into, bool deep = true) const;

	virtual void AttachedToWindow();
	virtual void DetachedFromWindow();
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void WindowActivated(bool active);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void Pulse();
	virtual void FrameResized(float width, float height);
	virtual void MakeFocus(bool focus = true);
	virtual void MessageReceived(BMessage* message);
	virtual BHandler* ResolveSpecifier(
		BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property);
	virtual status_t GetSupportedSuites(BMessage* data);
	virtual void SetFont(const BFont* font, uint32 mask = 0x000001FF);

	// The text. Runs are taken for their font and colour only.
	void SetText(const char* text, const text_run_array* runs = NULL);
	void SetText(const char* text, int32 length, const text_run_array* runs = NULL);
	// At the selection, replacing nothing; the caret goes after it.
	void Insert(const char* text, const text_run_array* runs = NULL);
	void Insert(const char* text, int32 length, const text_run_array* runs = NULL);
	void Insert(int32 offset, const char* text, int32 length, const text_run_array* runs = NULL);
	// The selection, or a range.
	void Delete();
	void Delete(int32 startOffset, int32 endOffset);

	const char* Text() const;
	int32 TextLength() const;
	void GetText(int32 offset, int32 length, char* buffer) const;
	uchar ByteAt(int32 offset) const;

	int32 CountLines() const;
	int32 CurrentLine() const;
	void GoToLine(int32 lineIndex);

	// The clipboard's text, as the user's Ctrl+X, C and V.
	virtual void Cut(BClipboard* clipboard);
	virtual void Copy(BClipboard* clipboard);
	virtual void Paste(BClipboard* clipboard);
	// Deletes the selection, as an edit that can be undone.
	void Clear();
	virtual bool AcceptsPaste(BClipboard* clipboard);

	virtual void Select(int32 startOffset, int32 endOffset);
	void SelectAll();
	void GetSelection(int32* startOffset, int32* endOffset) const;

	void SetFontAndColor(const BFont* font, uint32 mode = 0x000001FF, const rgb_color* color = NULL);
	void GetFontAndColor(int32 offset, BFont* font, rgb_color* color = NULL) const;

	// Where the character at an offset stands (its top left, the view's
	// coordinates) and how high its line is; the offset nearest a point,
	// and the first offset of a line.
	BPoint PointAt(int32 offset, float* height = NULL) const;
	int32 OffsetAt(BPoint point) const;
	int32 OffsetAt(int32 line) const;
	int32 LineAt(int32 offset) const;
	int32 LineAt(BPoint point) const;
	// The word around an offset: letters and digits, or a run of others.
	virtual void FindWord(int32 offset, int32* fromOffset, int32* toOffset);
	virtual bool CanEndLine(int32 offset);
	float LineWidth(int32 lineIndex = 0) const;
	float LineHeight(int32 lineIndex = 0) const;
	float TextHeight(int32 startLine, int32 endLine) const;

	virtual void ScrollToOffset(int32 offset);
	void ScrollToSelection();

	void SetTextRect(BRect rect);
	BRect TextRect() const;
	void SetInsets(float left, float top, float right, float bottom);
	void GetInsets(float* left, float* top, float* right, float* bottom) const;

	void SetStylable(bool stylable);
	bool IsStylable() const;
	// Tabs stop at multiples of this many pixels.
	void SetTabWidth(float width);
	float TabWidth() const;
	void MakeSelectable(bool selectable = true);
	bool IsSelectable() const;
	void MakeEditable(bool editable = true);
	bool IsEditable() const;
	void SetWordWrap(bool wrap);
	bool DoesWordWrap() const;
	// Bytes the user may type in all; longer text that a program sets is
	// kept.
	void SetMaxBytes(int32 max);
	int32 MaxBytes() const;
	// Characters the user may not type (the program may still insert them).
	void DisallowChar(uint32 character);
	void AllowChar(uint32 character);
	void SetAlignment(alignment align);
	alignment Alignment() const;
	// A new line starts with the white space the one before did.
	void SetAutoindent(bool state);
	bool DoesAutoindent() const;
	void SetDoesUndo(bool undo);
	bool DoesUndo() const;
	// Shows every character as a bullet (a password).
	void HideTyping(bool enabled);
	bool IsTypingHidden() const;

	virtual void GetPreferredSize(float* width, float* height);
	virtual void ResizeToPreferred();

	// Undoes the last edit, and called again the one before; Redo() does
	// again what was undone, until the next edit. UndoState() says what
	// Undo() would undo, or with isRedo true, when there is nothing to undo,
	// what Redo() would do again.
	virtual void Undo(BClipboard* clipboard);
	void Redo();
	undo_state UndoState(bool* isRedo) const;

protected:
	// Every change to the text goes through these: a subclass that keeps
	// something about the text (a replicant that saves it) hears of each.
	virtual void InsertText(const char* text, int32 length, int32 offset, const text_run_array* runs);
	virtual void DeleteText(int32 fromOffset, int32 toOffset);

private:
	friend struct BPrivate::TextViewAccess;

	BTextView(const BTextView&) = delete;
	BTextView& operator=(const BTextView&) = delete;

	void _Init(BRect textRect, const BFont* font, const rgb_color* color);
	void _Layout();
	void _UpdateScrollBars();
	void _Changed();
	void _Replace(int32 from, int32 to, const char* text, int32 length, undo_state kind);
	void _TypeText(const char* bytes, int32 length);
	void _MoveCaret(int32 offset, bool extend);
	void _KeyMove(char key, uint32 modifiers);
	void _InvalidateSelection();
	void _ClaimPrimary();
	void _PastePrimary(BPoint where);
	float _WidthOf(int32 from, int32 to) const;
	float _LineLeft(int32 line) const;
	void _DrawLine(int32 line, float top);

	BPrivate::TextViewData* fData;

private:
	// Room for the virtual methods a later minor version adds.
	virtual void _ReservedTextView1();
	virtual void _ReservedTextView2();
	virtual void _ReservedTextView3();
};
