/*
 * Implements an editable text view that keeps its UTF-8 text in one string, addressed by byte
 * offsets. _Layout() cuts the string into a table of lines that drawing, hit testing, caret
 * movement and scrolling all read, so it must be rebuilt when text, font or wrapping changes. The
 * user's edits go through _Replace(), which records undo steps and tells an owning text control,
 * while a program's edits drop the undo history. Both change bytes through InsertText() and
 * DeleteText(), and _Changed() must follow. The selection is an ordered pair of offsets plus an
 * anchor, the end that stays put.
 */
#include <TextView.h>

#include <Clipboard.h>
#include <Message.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <Window.h>

#include "display/DisplayDriver.h"
#include "interface/ControlLook.h"
#include "interface/TextControlPrivate.h"
#include "interface/TextViewPrivate.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

using BPrivate::ControlLook;
using BPrivate::TextEdit;
using BPrivate::TextLine;
using BPrivate::TextUndoStep;
using BPrivate::TextViewData;

namespace {

const char* const kTextType = "text/plain";
// What hides each character of hidden typing.
const char* const kBullet = "\xe2\x80\xa2";
// How long a paste of the primary selection waits for its holder.
constexpr bigtime_t kPrimaryTimeout = 1000000;
constexpr float kWheelLines = 3;

// Shared by the three scripting hooks at the end: MessageReceived() answers from it,
// ResolveSpecifier() resolves against it and GetSupportedSuites() describes it.
const BPrivate::PropertyTable<BTextView> kTextViewProperties = {BPrivate::text_property<BTextView>()};

// UTF-8 bytes after the first of a character have the form 10xxxxxx, so the top two bits tell them
// apart from ASCII and from lead bytes.
bool is_continuation(char byte)
{
	return (uint8(byte) & 0xc0) == 0x80;
}

// Steps over one byte, then over any continuation bytes, so the result is a character start or the
// text's end. In "aéb" (4 bytes) offset 1 gives 3.
int32 next_char(const std::string& text, int32 offset)
{
	if (offset >= int32(text.size()))
		return int32(text.size());
	offset++;
	while (offset < int32(text.size()) && is_continuation(text[size_t(offset)]))
		offset++;
	return offset;
}

// The mirror of next_char(): goes back one byte, then on to the lead byte. In "aéb" offset 3 gives
// 1; at 0 it stays at 0, so callers that loop must test for the start themselves.
int32 previous_char(const std::string& text, int32 offset)
{
	if (offset <= 0)
		return 0;
	offset = std::min(offset, int32(text.size())) - 1;
	while (offset > 0 && is_continuation(text[size_t(offset)]))
		offset--;
	return offset;
}

// An offset moved back to the start of the character it falls in.
int32 char_boundary(const std::string& text, int32 offset)
{
	offset = std::clamp(offset, int32(0), int32(text.size()));
	// The text's end is a valid boundary with no byte behind it, so the size test has to come
	// before the byte is read.
	while (offset > 0 && offset < int32(text.size()) && is_continuation(text[size_t(offset)]))
		offset--;
	return offset;
}

// The code point of a UTF-8 character.
uint32 code_point(const char* bytes, int32 length)
{
	uint8 first = uint8(bytes[0]);
	if (first < 0x80 || length < 2)
		return first;
	// The lead byte tells the length, and the shift keeps just its payload bits. For "é", bytes c3
	// a9, count is 2, c3 & 1f is 3, and (3 << 6) | 29 gives e9.
	int32 count = first >= 0xf0 ? 4 : first >= 0xe0 ? 3 : 2;
	uint32 code = first & (0x7f >> count);
	for (int32 i = 1; i < count && i < length; i++)
		code = (code << 6) | (uint8(bytes[i]) & 0x3f);
	return code;
}

// Letters, digits and everything beyond ASCII make words.
bool is_word_byte(char byte)
{
	return uint8(byte) >= 0x80 || isalnum(uint8(byte)) || byte == '_';
}

// Prefers the modifiers stored in the message being handled, which are those held when the event
// happened; the live keyboard state may have changed by the time the message is read.
uint32 current_modifiers(BView* view)
{
	BMessage* message = view->Window() != NULL ? view->Window()->CurrentMessage() : NULL;
	int32 keys;
	if (message != NULL && message->FindInt32("modifiers", &keys) == B_OK)
		return uint32(keys);
	return modifiers();
}

} // namespace

// B_FRAME_EVENTS is added to the caller's flags because FrameResized() must be called for the text
// to be wrapped again when the view changes size.
BTextView::BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags | B_FRAME_EVENTS), fData(new TextViewData)
{
	_Init(textRect, NULL, NULL);
}

BTextView::BTextView(BRect frame, const char* name, BRect textRect, const BFont* font, const rgb_color* color,
	uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags | B_FRAME_EVENTS), fData(new TextViewData)
{
	_Init(textRect, font, color);
}

BTextView::BTextView(BMessage* archive) : BView(archive), fData(new TextViewData)
{
	BRect textRect = Bounds();
	if (archive != NULL)
		archive->FindRect("_trect", &textRect);
	// _Init() puts the document background in place of the view colour, so a colour from the
	// archive is noted first and set again afterwards.
	bool ownColor = archive != NULL && archive->HasData("_color", B_RGB_COLOR_TYPE);
	rgb_color viewColor = ViewColor();
	_Init(textRect, NULL, NULL);
	if (ownColor)
		SetViewColor(viewColor);
	SetFlags(Flags() | B_FRAME_EVENTS);
	if (archive == NULL)
		return;
	// The settings are written straight into fData, without their setters, because SetText() below
	// lays everything out once with all of them in place. Values out of range are dropped and the
	// defaults stay.
	int32 align;
	if (archive->FindInt32("_align", &align) == B_OK &&
		(align == B_ALIGN_LEFT || align == B_ALIGN_RIGHT || align == B_ALIGN_CENTER))
		fData->align = alignment(align);
	float tab;
	if (archive->FindFloat("_tab", &tab) == B_OK && tab > 0 && std::isfinite(tab))
		fData->tabWidth = tab;
	int32 max;
	if (archive->FindInt32("_max", &max) == B_OK && max >= 0)
		fData->maxBytes = max;
	bool flag;
	if (archive->FindBool("_nsel", &flag) == B_OK)
		fData->selectable = !flag;
	if (archive->FindBool("_nedit", &flag) == B_OK)
		fData->editable = !flag;
	if (archive->FindBool("_wrap", &flag) == B_OK)
		fData->wrap = flag;
	if (archive->FindBool("_autoindent", &flag) == B_OK)
		fData->autoindent = flag;
	if (archive->FindBool("_undo", &flag) == B_OK)
		fData->doesUndo = flag;
	if (archive->FindBool("_hide", &flag) == B_OK)
		fData->hidden = flag;
	// Code points are archived as int32, one entry for each disallowed character; max is reused
	// here as a scratch variable and no longer means the byte limit.
	for (int32 i = 0; archive->FindInt32("_dis_ch", i, &max) == B_OK; i++)
		fData->disallowed.insert(uint32(max));
	const char* text;
	if (archive->FindString("_text", &text) == B_OK)
		SetText(text);
	// Has to follow SetText(), which puts the selection back to 0. Select() clamps both offsets
	// and orders them, so a selection that does not match the text does no harm to the ranges.
	int32 start;
	int32 end;
	if (archive->FindInt32("_sel", 0, &start) == B_OK && archive->FindInt32("_sel", 1, &end) == B_OK)
		Select(start, end);
}

void BTextView::_Init(BRect textRect, const BFont* font, const rgb_color* color)
{
	// A rectangle that is invalid or not finite falls back to the whole view, as the line breaks
	// are computed from its width.
	if (!textRect.IsValid() || !std::isfinite(textRect.left) || !std::isfinite(textRect.right))
		textRect = Bounds();
	fData->textRect = textRect;
	BRect bounds = Bounds();
	// The distances to the right and bottom sides are kept, not just the rectangle, so that
	// FrameResized() can work out a new rectangle from a new size.
	fData->rightInset = std::max(0.0f, bounds.right - textRect.right);
	fData->bottomInset = std::max(0.0f, bounds.bottom - textRect.bottom);
	fData->color = color != NULL ? *color : ui_color(B_DOCUMENT_TEXT_COLOR);
	SetViewColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
	SetLowColor(ViewColor());
	if (font != NULL)
		BView::SetFont(font);
	_Layout();
}

BTextView::~BTextView()
{
	delete fData;
}

BArchivable* BTextView::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "BTextView"))
		return NULL;
	return new BTextView(archive);
}

// Writes the fields that the archive constructor reads. Several flags are stored just when they
// differ from the usual state, so an absent field means the default; the first failing call stops
// the rest and its status is returned.
status_t BTextView::Archive(BMessage* into, bool deep) const
{
	status_t status = BView::Archive(into, deep);
	if (status == B_OK)
		status = into->AddString("_text", fData->text.c_str());
	if (status == B_OK)
		status = into->AddRect("_trect", fData->textRect);
	if (status == B_OK)
		status = into->AddInt32("_align", int32(fData->align));
	if (status == B_OK)
		status = into->AddFloat("_tab", fData->tabWidth);
	if (status == B_OK && fData->maxBytes != INT32_MAX)
		status = into->AddInt32("_max", fData->maxBytes);
	// Two values under one name: index 0 is the start and index 1 the end, and the constructor
	// reads them in that order.
	if (status == B_OK)
		status = into->AddInt32("_sel", fData->selStart);
	if (status == B_OK)
		status = into->AddInt32("_sel", fData->selEnd);
	if (status == B_OK && !fData->selectable)
		status = into->AddBool("_nsel", true);
	if (status == B_OK && !fData->editable)
		status = into->AddBool("_nedit", true);
	if (status == B_OK)
		status = into->AddBool("_wrap", fData->wrap);
	if (status == B_OK && fData->autoindent)
		status = into->AddBool("_autoindent", true);
	if (status == B_OK && !fData->doesUndo)
		status = into->AddBool("_undo", false);
	if (status == B_OK && fData->hidden)
		status = into->AddBool("_hide", true);
	for (uint32 character : fData->disallowed) {
		if (status == B_OK)
			status = into->AddInt32("_dis_ch", int32(character));
	}
	return status;
}

// Layout.

float BTextView::_WidthOf(int32 from, int32 to) const
{
	const std::string& text = fData->text;
	from = std::clamp(from, int32(0), int32(text.size()));
	to = std::clamp(to, from, int32(text.size()));
	// Hidden typing is measured as one bullet for each character, not each byte, which matches
	// what _DrawLine() paints and keeps the caret between bullets.
	if (fData->hidden) {
		int32 count = 0;
		for (int32 i = from; i < to; i++)
			count += is_continuation(text[size_t(i)]) ? 0 : 1;
		return count * StringWidth(kBullet);
	}
	float x = 0;
	int32 start = from;
	// The loop runs one past the last byte so that the piece after the final tab is added too.
	// With a tab width of 40, text reaching x 50 before a tab goes on at (1 + 1) * 40 = 80, and
	// text ending exactly at 40 also moves on to 80.
	for (int32 i = from; i <= to; i++) {
		if (i < to && text[size_t(i)] != '\t')
			continue;
		x += StringWidth(text.c_str() + start, i - start);
		if (i < to)
			x = (floorf(x / fData->tabWidth) + 1) * fData->tabWidth;
		start = i + 1;
	}
	return x;
}

// Rebuilds the line table. Lines are in order, an end leaves out the line break, and a wrapped
// line's end equals the next line's start. There is at least one line even for empty text, which
// the clamps to CountLines() - 1 and the direct indexing elsewhere rely on.
void BTextView::_Layout()
{
	font_height height;
	GetFontHeight(&height);
	fData->ascent = ceilf(height.ascent);
	fData->lineHeight = ceilf(height.ascent + height.descent + height.leading);
	fData->lines.clear();
	const std::string& text = fData->text;
	float room = std::max(1.0f, fData->textRect.Width());
	int32 size = int32(text.size());
	int32 paragraph = 0;
	while (true) {
		size_t found = text.find('\n', size_t(paragraph));
		int32 end = found == std::string::npos ? size : int32(found);
		int32 start = paragraph;
		// Word by word, each line as long as fits; a word longer than a
		// line is cut where it must be.
		while (true) {
			int32 breakAt = end;
			if (fData->wrap && _WidthOf(start, end) > room) {
				int32 lastSpace = -1;
				int32 lastFit = start;
				for (int32 i = start; i < end; i = next_char(text, i)) {
					int32 next = next_char(text, i);
					// Blanks are not tested against the room, so spaces at a break hang over the
					// edge instead of starting the next line.
					if (text[size_t(i)] == ' ' || text[size_t(i)] == '\t') {
						lastSpace = next;
						continue;
					}
					if (_WidthOf(start, next) > room)
						break;
					lastFit = next;
				}
				// Breaks after the last blank if there was one. For "hello world" with room for
				// "hello wo", lastSpace is 6 and the next line starts at "world". Without a blank
				// the word is cut at lastFit, and next_char() guarantees at least one character,
				// without which a very narrow view would loop forever.
				breakAt = lastSpace > start ? lastSpace : std::max(lastFit, next_char(text, start));
				breakAt = std::min(breakAt, end);
			}
			fData->lines.push_back(TextLine{start, breakAt, _WidthOf(start, breakAt)});
			if (breakAt >= end)
				break;
			start = breakAt;
		}
		if (found == std::string::npos)
			break;
		paragraph = end + 1;
	}
}

float BTextView::_LineLeft(int32 line) const
{
	float room = fData->textRect.Width() + 1;
	float width = fData->lines[size_t(line)].width;
	switch (fData->align) {
		case B_ALIGN_RIGHT:
			return fData->textRect.left + std::max(0.0f, room - width);
		case B_ALIGN_CENTER:
			return fData->textRect.left + std::max(0.0f, floorf((room - width) / 2));
		default:
			return fData->textRect.left;
	}
}

int32 BTextView::CountLines() const
{
	return int32(fData->lines.size());
}

int32 BTextView::LineAt(int32 offset) const
{
	offset = std::clamp(offset, int32(0), TextLength());
	const std::vector<TextLine>& lines = fData->lines;
	// The last line that starts at or before the offset; an offset at a
	// wrapped line's end belongs to the next.
	auto found = std::upper_bound(
		lines.begin(), lines.end(), offset, [](int32 value, const TextLine& line) { return value < line.start; });
	int32 line = std::max(int32(0), int32(found - lines.begin()) - 1);
	return line;
}

// A point above the text gives the first line and one below it the last, so the result can index
// the line table unchecked.
int32 BTextView::LineAt(BPoint point) const
{
	float y = point.y - fData->textRect.top;
	int32 line = fData->lineHeight > 0 ? int32(floorf(y / fData->lineHeight)) : 0;
	return std::clamp(line, int32(0), CountLines() - 1);
}

int32 BTextView::CurrentLine() const
{
	return LineAt(fData->selStart);
}

void BTextView::GoToLine(int32 lineIndex)
{
	int32 offset = OffsetAt(std::clamp(lineIndex, int32(0), CountLines() - 1));
	Select(offset, offset);
	ScrollToSelection();
}

// The top left corner of the character at the offset, in the view's coordinates, and not its
// baseline. OffsetAt(BPoint) is the inverse, using the same _LineLeft() and _WidthOf().
BPoint BTextView::PointAt(int32 offset, float* height) const
{
	int32 line = LineAt(offset);
	const TextLine& at = fData->lines[size_t(line)];
	float x = _LineLeft(line) + _WidthOf(at.start, std::clamp(offset, at.start, at.end));
	if (height != NULL)
		*height = fData->lineHeight;
	return BPoint(x, fData->textRect.top + line * fData->lineHeight);
}

int32 BTextView::OffsetAt(BPoint point) const
{
	int32 line = LineAt(point);
	if (point.y < fData->textRect.top)
		line = 0;
	const TextLine& at = fData->lines[size_t(line)];
	float x = point.x - _LineLeft(line);
	// The boundary nearest the point, within the line; a wrapped line's end
	// is the next line's start, so the caret stays on this one before its
	// last character.
	const std::string& text = fData->text;
	int32 best = at.start;
	float before = 0;
	bool wrapped = line + 1 < CountLines() && fData->lines[size_t(line) + 1].start == at.end;
	int32 last = wrapped ? previous_char(text, at.end) : at.end;
	for (int32 i = at.start; i < last;) {
		int32 next = next_char(text, i);
		float after = _WidthOf(at.start, next);
		// The middle of a character decides which side the point falls on. With characters 10
		// wide, x 14 gives offset 1 and x 16 gives offset 2.
		if (x < (before + after) / 2)
			return i;
		before = after;
		i = next;
		best = i;
	}
	return std::max(best, at.start);
}

int32 BTextView::OffsetAt(int32 line) const
{
	if (line < 0)
		return 0;
	if (line >= CountLines())
		return TextLength();
	return fData->lines[size_t(line)].start;
}

float BTextView::LineWidth(int32 lineIndex) const
{
	if (lineIndex < 0 || lineIndex >= CountLines())
		return 0;
	return fData->lines[size_t(lineIndex)].width;
}

float BTextView::LineHeight(int32) const
{
	return fData->lineHeight;
}

float BTextView::TextHeight(int32 startLine, int32 endLine) const
{
	startLine = std::clamp(startLine, int32(0), CountLines() - 1);
	endLine = std::clamp(endLine, startLine, CountLines() - 1);
	return (endLine - startLine + 1) * fData->lineHeight;
}

// The range around an offset made of characters of one kind: word characters, blanks, or other
// signs. In "foo, bar" offset 5 gives 5 to 8 and offset 3 gives just the comma, 3 to 4. Both
// pointers are written without a check, so neither may be NULL.
void BTextView::FindWord(int32 offset, int32* fromOffset, int32* toOffset)
{
	const std::string& text = fData->text;
	offset = char_boundary(text, offset);
	int32 size = int32(text.size());
	if (size == 0) {
		*fromOffset = *toOffset = 0;
		return;
	}
	// At the very end there is no character, so the last one decides; a double click after the
	// final word then selects that word.
	if (offset >= size)
		offset = previous_char(text, size);
	bool word = is_word_byte(text[size_t(offset)]);
	bool space = text[size_t(offset)] == ' ' || text[size_t(offset)] == '\t';
	auto same = [&](char byte) {
		if (byte == '\n')
			return false;
		if (word)
			return is_word_byte(byte);
		if (space)
			return byte == ' ' || byte == '\t';
		return !is_word_byte(byte) && byte != ' ' && byte != '\t';
	};
	int32 start = offset;
	while (start > 0 && same(text[size_t(previous_char(text, start))]))
		start = previous_char(text, start);
	int32 end = offset;
	while (end < size && same(text[size_t(end)]))
		end = next_char(text, end);
	// A line break matches no kind, so it may leave the range empty; then the one character at the
	// offset is taken.
	if (end == start)
		end = next_char(text, start);
	*fromOffset = start;
	*toOffset = end;
}

bool BTextView::CanEndLine(int32 offset)
{
	char byte = ByteAt(offset);
	return byte == ' ' || byte == '\t' || byte == '\n';
}

// The text.

const char* BTextView::Text() const
{
	return fData->text.c_str();
}

int32 BTextView::TextLength() const
{
	return int32(fData->text.size());
}

// Copies at most what the text holds after the offset and adds a terminator, so the buffer needs
// room for length + 1 bytes. The copy goes by bytes and may cut a character in two.
void BTextView::GetText(int32 offset, int32 length, char* buffer) const
{
	if (buffer == NULL)
		return;
	offset = std::clamp(offset, int32(0), TextLength());
	length = std::clamp(length, int32(0), TextLength() - offset);
	memcpy(buffer, fData->text.data() + offset, size_t(length));
	buffer[length] = '\0';
}

// Returns 0 outside the text, which is why CanEndLine() needs no range check of its own.
uchar BTextView::ByteAt(int32 offset) const
{
	if (offset < 0 || offset >= TextLength())
		return 0;
	return uchar(fData->text[size_t(offset)]);
}

// The lowest step of an insertion: it changes the string and shifts the selection, but neither
// lays out nor redraws, so _Changed() must follow. A selection end exactly at the offset moves
// along: with 2 to 5 selected, 3 bytes at 2 give 5 to 8, and 3 bytes at 4 give 2 to 8.
void BTextView::InsertText(const char* text, int32 length, int32 offset, const text_run_array*)
{
	offset = char_boundary(fData->text, offset);
	fData->text.insert(size_t(offset), text, size_t(length));
	if (fData->selStart >= offset)
		fData->selStart += length;
	if (fData->selEnd >= offset)
		fData->selEnd += length;
}

// The counterpart of InsertText(), which also leaves _Changed() to the caller. Both ends are moved
// back to character starts first, so a character is removed whole or kept whole.
void BTextView::DeleteText(int32 fromOffset, int32 toOffset)
{
	fromOffset = char_boundary(fData->text, fromOffset);
	toOffset = char_boundary(fData->text, std::max(fromOffset, toOffset));
	fData->text.erase(size_t(fromOffset), size_t(toOffset - fromOffset));
	// Offsets behind the gap shift down, those inside it fall to its start. Deleting 3 to 6 turns
	// 8 into 5, 4 into 3 and leaves 2 as it is.
	auto moved = [&](int32 offset) {
		if (offset >= toOffset)
			return offset - (toOffset - fromOffset);
		return std::min(offset, fromOffset);
	};
	fData->selStart = moved(fData->selStart);
	fData->selEnd = moved(fData->selEnd);
}

// Brings everything derived from the text up to date after an edit or a setting that affects
// measurement. The selection is clamped first, and the layout comes before the scroll bars because
// their ranges are computed from the new lines.
void BTextView::_Changed()
{
	fData->selStart = std::clamp(fData->selStart, int32(0), TextLength());
	fData->selEnd = std::clamp(fData->selEnd, fData->selStart, TextLength());
	_Layout();
	_UpdateScrollBars();
	fData->caretShown = true;
	Invalidate();
}

void BTextView::SetText(const char* text, const text_run_array* runs)
{
	SetText(text, text != NULL ? int32(strlen(text)) : 0, runs);
}

void BTextView::SetText(const char* text, int32 length, const text_run_array* runs)
{
	// The view has one style, so the first run's font and colour apply to the whole text and later
	// runs are not looked at.
	if (runs != NULL && runs->count > 0)
		SetFontAndColor(&runs->runs[0].font, 0x1FF, &runs->runs[0].color);
	if (TextLength() > 0)
		DeleteText(0, TextLength());
	if (text != NULL && length > 0)
		InsertText(text, int32(strnlen(text, size_t(length))), 0, NULL);
	// The undo steps hold offsets into the old text and would damage the new one, so both lists go
	// with it.
	fData->selStart = fData->selEnd = fData->anchor = 0;
	fData->undo.clear();
	fData->redo.clear();
	fData->typing = false;
	_Changed();
	ScrollTo(BPoint(0, 0));
}

void BTextView::Insert(const char* text, const text_run_array* runs)
{
	Insert(fData->selStart, text, text != NULL ? int32(strlen(text)) : 0, runs);
}

void BTextView::Insert(const char* text, int32 length, const text_run_array* runs)
{
	Insert(fData->selStart, text, length, runs);
}

// Inserts at the offset without replacing the selection. The text ends at length or at its first
// zero byte, whichever comes first, and the byte limit that typing and pasting keep is not applied
// to a program's text.
void BTextView::Insert(int32 offset, const char* text, int32 length, const text_run_array*)
{
	if (text == NULL || length <= 0)
		return;
	length = int32(strnlen(text, size_t(length)));
	offset = std::clamp(offset, int32(0), TextLength());
	// A program's change: what was done before it cannot be undone past it.
	fData->undo.clear();
	fData->redo.clear();
	fData->typing = false;
	InsertText(text, length, offset, NULL);
	_Changed();
}

void BTextView::Delete()
{
	Delete(fData->selStart, fData->selEnd);
}

// Deletes the range for a program. An empty or reversed range does nothing and leaves the undo
// history alone.
void BTextView::Delete(int32 startOffset, int32 endOffset)
{
	startOffset = std::clamp(startOffset, int32(0), TextLength());
	endOffset = std::clamp(endOffset, startOffset, TextLength());
	if (startOffset == endOffset)
		return;
	fData->undo.clear();
	fData->redo.clear();
	fData->typing = false;
	DeleteText(startOffset, endOffset);
	_Changed();
}

// An edit of the user's, which Undo() takes back.
void BTextView::_Replace(int32 from, int32 to, const char* text, int32 length, undo_state kind)
{
	// The offsets are put on character starts before the edit is recorded, so the stored offset
	// and removed bytes are exactly those that Undo() has to restore. text must not point into the
	// view's own string, which DeleteText() changes before text is read again.
	from = char_boundary(fData->text, from);
	to = char_boundary(fData->text, std::max(from, to));
	if (from == to && length == 0)
		return;
	// Taken before DeleteText() and InsertText() shift the selection; Undo() puts these values
	// back.
	int32 startBefore = fData->selStart;
	int32 endBefore = fData->selEnd;
	TextEdit edit{from, fData->text.substr(size_t(from), size_t(to - from)), std::string(text, size_t(length))};
	if (to > from)
		DeleteText(from, to);
	if (length > 0)
		InsertText(text, length, from, NULL);
	fData->selStart = fData->selEnd = fData->anchor = from + length;
	if (fData->doesUndo) {
		// Consecutive typing collects in one step. Typing "a" and then "b" at 0 gives one step
		// with edits at 0 and 1, so a single Undo() removes both; moving the caret with the keys
		// clears typing and starts a new step.
		bool joins =
			kind == B_UNDO_TYPING && fData->typing && !fData->undo.empty() && fData->undo.back().kind == B_UNDO_TYPING;
		if (!joins)
			fData->undo.push_back(TextUndoStep{kind, {}, startBefore, endBefore, 0, 0});
		fData->undo.back().edits.push_back(std::move(edit));
		fData->undo.back().startAfter = fData->selStart;
		fData->undo.back().endAfter = fData->selEnd;
		// A new edit makes the undone steps stale, since their offsets refer to a text that no
		// longer exists.
		fData->redo.clear();
	}
	fData->typing = kind == B_UNDO_TYPING;
	fData->goalX = -1;
	_Changed();
	ScrollToSelection();
	// The control is told last, when text, layout and selection agree and it can read them. A
	// program's SetText(), Insert() and Delete() do not report.
	if (fData->control != NULL)
		BPrivate::TextControlAccess::TextChanged(fData->control);
}

// Enters what one key produced, or a line break with its indentation. The disallowed set is
// checked for the first character of bytes.
void BTextView::_TypeText(const char* bytes, int32 length)
{
	if (!fData->editable || length <= 0)
		return;
	if (!fData->disallowed.empty() && fData->disallowed.count(code_point(bytes, length)) > 0)
		return;
	// The selection is about to be replaced, so its bytes do not count. With a limit of 10, a full
	// text and 3 bytes selected, 7 are kept and up to 3 can be typed. Text that does not fit is
	// refused whole, unlike a paste, which is shortened.
	int32 kept = TextLength() - (fData->selEnd - fData->selStart);
	if (int64(kept) + length > int64(fData->maxBytes))
		return;
	_Replace(fData->selStart, fData->selEnd, bytes, length, B_UNDO_TYPING);
}

void BTextView::Undo(BClipboard*)
{
	if (fData->undo.empty())
		return;
	TextUndoStep step = std::move(fData->undo.back());
	fData->undo.pop_back();
	// Newest edit first, because each offset is valid just in the text its own edit left behind.
	// For each edit the inserted bytes come out before the removed ones go back in at the same
	// place.
	for (auto edit = step.edits.rbegin(); edit != step.edits.rend(); ++edit) {
		if (!edit->inserted.empty())
			DeleteText(edit->offset, edit->offset + int32(edit->inserted.size()));
		if (!edit->removed.empty())
			InsertText(edit->removed.data(), int32(edit->removed.size()), edit->offset, NULL);
	}
	fData->selStart = step.startBefore;
	fData->selEnd = step.endBefore;
	fData->anchor = fData->selStart;
	// The whole step moves to the other list, so Redo() can replay the same edits and restore the
	// selection that followed them.
	fData->redo.push_back(std::move(step));
	fData->typing = false;
	_Changed();
	ScrollToSelection();
	if (fData->control != NULL)
		BPrivate::TextControlAccess::TextChanged(fData->control);
}

void BTextView::Redo()
{
	if (fData->redo.empty())
		return;
	TextUndoStep step = std::move(fData->redo.back());
	fData->redo.pop_back();
	// Replays the edits oldest first, the reverse of Undo(), and in each removes before it
	// inserts, as _Replace() did.
	for (const TextEdit& edit : step.edits) {
		if (!edit.removed.empty())
			DeleteText(edit.offset, edit.offset + int32(edit.removed.size()));
		if (!edit.inserted.empty())
			InsertText(edit.inserted.data(), int32(edit.inserted.size()), edit.offset, NULL);
	}
	fData->selStart = step.startAfter;
	fData->selEnd = step.endAfter;
	fData->anchor = fData->selStart;
	fData->undo.push_back(std::move(step));
	fData->typing = false;
	_Changed();
	ScrollToSelection();
	if (fData->control != NULL)
		BPrivate::TextControlAccess::TextChanged(fData->control);
}

// Names the kind of the step that can be undone. A step to redo is reported just when there is
// nothing to undo, with isRedo set to true.
undo_state BTextView::UndoState(bool* isRedo) const
{
	if (isRedo != NULL)
		*isRedo = false;
	if (!fData->undo.empty())
		return fData->undo.back().kind;
	if (!fData->redo.empty()) {
		if (isRedo != NULL)
			*isRedo = true;
		return fData->redo.back().kind;
	}
	return B_UNDO_UNAVAILABLE;
}

// The clipboard.

void BTextView::Copy(BClipboard* clipboard)
{
	// Hidden typing is kept off the clipboard, and an empty selection leaves the clipboard's
	// present contents in place.
	if (clipboard == NULL || fData->selStart == fData->selEnd || fData->hidden)
		return;
	if (!clipboard->Lock())
		return;
	clipboard->Clear();
	std::string selected = fData->text.substr(size_t(fData->selStart), size_t(fData->selEnd - fData->selStart));
	clipboard->Data()->AddData(kTextType, B_MIME_TYPE, selected.data(), ssize_t(selected.size()));
	clipboard->Commit();
	clipboard->Unlock();
}

void BTextView::Cut(BClipboard* clipboard)
{
	// Hidden typing is refused here too; Copy() would decline it, and the selection would then be
	// deleted without a copy.
	if (!fData->editable || fData->selStart == fData->selEnd || fData->hidden)
		return;
	Copy(clipboard);
	_Replace(fData->selStart, fData->selEnd, "", 0, B_UNDO_CUT);
}

bool BTextView::AcceptsPaste(BClipboard* clipboard)
{
	if (!fData->editable || clipboard == NULL || !clipboard->Lock())
		return false;
	bool has = clipboard->Data()->HasData(kTextType, B_MIME_TYPE);
	clipboard->Unlock();
	return has;
}

void BTextView::Paste(BClipboard* clipboard)
{
	if (!fData->editable || clipboard == NULL || !clipboard->Lock())
		return;
	const void* data = NULL;
	ssize_t size = 0;
	std::string text;
	// The data belongs to the clipboard's message, so it is copied into a string before the
	// clipboard is unlocked.
	if (clipboard->Data()->FindData(kTextType, B_MIME_TYPE, &data, &size) == B_OK && size > 0)
		text.assign(static_cast<const char*>(data), size_t(size));
	clipboard->Unlock();
	// Text with its terminator, as some programs give it, stops there.
	text.resize(strnlen(text.c_str(), text.size()));
	int32 room = fData->maxBytes - (TextLength() - (fData->selEnd - fData->selStart));
	if (room <= 0 || text.empty())
		return;
	// Cuts an overlong paste to the room left, at a character start. With 2 bytes of room "aéé"
	// becomes "a", as byte 2 lies inside the first "é".
	if (int32(text.size()) > room)
		text.resize(size_t(char_boundary(text, room)));
	_Replace(fData->selStart, fData->selEnd, text.data(), int32(text.size()), B_UNDO_PASTE);
}

void BTextView::Clear()
{
	if (fData->editable && fData->selStart != fData->selEnd)
		_Replace(fData->selStart, fData->selEnd, "", 0, B_UNDO_CLEAR);
}

// Offers the selected text as the primary selection, the one a middle click pastes. It is called
// when a selection is finished, at the mouse button's release or after a key, and not for each
// step of a drag.
void BTextView::_ClaimPrimary()
{
	if (fData->selStart == fData->selEnd || fData->hidden || Window() == NULL)
		return;
	std::string selected = fData->text.substr(size_t(fData->selStart), size_t(fData->selEnd - fData->selStart));
	BPrivate::DisplayDriver::Current()->SetSelectionText(BPrivate::DisplayDriver::kPrimarySelection, selected);
}

// Inserts the primary selection at the pointer. The call may wait for the program that holds the
// text, up to kPrimaryTimeout, which is one second in microseconds.
void BTextView::_PastePrimary(BPoint where)
{
	if (!fData->editable)
		return;
	std::string text;
	if (BPrivate::DisplayDriver::Current()->GetSelectionText(
			BPrivate::DisplayDriver::kPrimarySelection, &text, kPrimaryTimeout) != B_OK)
		return;
	text.resize(strnlen(text.c_str(), text.size()));
	int32 offset = OffsetAt(where);
	// Nothing is replaced here, so the full length counts against the limit, unlike in Paste().
	int32 room = fData->maxBytes - TextLength();
	if (room <= 0 || text.empty())
		return;
	if (int32(text.size()) > room)
		text.resize(size_t(char_boundary(text, room)));
	// The caret is set before _Replace() so that undoing the paste puts it back at the clicked
	// place.
	fData->selStart = fData->selEnd = offset;
	_Replace(offset, offset, text.data(), int32(text.size()), B_UNDO_PASTE);
}

// The selection.

void BTextView::Select(int32 startOffset, int32 endOffset)
{
	startOffset = char_boundary(fData->text, startOffset);
	endOffset = char_boundary(fData->text, endOffset);
	if (startOffset > endOffset)
		std::swap(startOffset, endOffset);
	if (startOffset == fData->selStart && endOffset == fData->selEnd)
		return;
	// Called before and after the change: the first call covers the lines of the old selection,
	// the second those of the new one. With just one of them, stale highlighting would stay on
	// screen.
	_InvalidateSelection();
	fData->selStart = startOffset;
	fData->selEnd = endOffset;
	fData->anchor = startOffset;
	fData->caretShown = true;
	_InvalidateSelection();
}

void BTextView::SelectAll()
{
	Select(0, TextLength());
	// Select() returns early when everything is already selected and would then leave an anchor at
	// the end where it was.
	fData->anchor = 0;
}

void BTextView::GetSelection(int32* startOffset, int32* endOffset) const
{
	if (startOffset != NULL)
		*startOffset = fData->selStart;
	if (endOffset != NULL)
		*endOffset = fData->selEnd;
}

// Marks the selected lines over the view's full width, since a selected line break is painted out
// to the text's right side. The extra pixel above and below gives some slack around the rows.
void BTextView::_InvalidateSelection()
{
	if (Window() == NULL)
		return;
	int32 first = LineAt(fData->selStart);
	int32 last = LineAt(fData->selEnd);
	BRect area(Bounds().left, fData->textRect.top + first * fData->lineHeight - 1, Bounds().right,
		fData->textRect.top + (last + 1) * fData->lineHeight + 1);
	Invalidate(area);
}

// Moves the caret, or with extend the selection's end away from its anchor.
void BTextView::_MoveCaret(int32 offset, bool extend)
{
	// With extend the anchor stays and the pair is ordered again, so the moving end may cross it:
	// anchor 5 and offset 2 give 2 to 5, and offset 8 then gives 5 to 8.
	offset = char_boundary(fData->text, offset);
	_InvalidateSelection();
	if (extend) {
		fData->selStart = std::min(fData->anchor, offset);
		fData->selEnd = std::max(fData->anchor, offset);
	} else {
		fData->selStart = fData->selEnd = fData->anchor = offset;
	}
	fData->typing = false;
	fData->caretShown = true;
	_InvalidateSelection();
	ScrollToOffset(offset);
}

void BTextView::_KeyMove(char key, uint32 keys)
{
	bool extend = (keys & B_SHIFT_KEY) != 0 && fData->selectable;
	bool byWord = (keys & (B_OPTION_KEY | B_COMMAND_KEY)) != 0;
	const std::string& text = fData->text;
	// The end that moves: the one away from the anchor.
	int32 caret = fData->selStart == fData->anchor ? fData->selEnd : fData->selStart;
	bool collapsed = fData->selStart == fData->selEnd;
	int32 target = caret;
	bool vertical = key == B_UP_ARROW || key == B_DOWN_ARROW || key == B_PAGE_UP || key == B_PAGE_DOWN;
	if (!vertical)
		fData->goalX = -1;
	switch (key) {
		case B_LEFT_ARROW:
			// Without Shift an arrow first collapses a selection to the edge it points at and does
			// not move a character further.
			if (!extend && !collapsed && !byWord) {
				target = fData->selStart;
				break;
			}
			if (byWord) {
				// Skips what is not a word, then the word itself. In "foo, bar" going left from 8
				// gives 5, then 0; going right from 0 gives 3, then 8.
				target = caret;
				while (target > 0 && !is_word_byte(text[size_t(previous_char(text, target))]))
					target = previous_char(text, target);
				while (target > 0 && is_word_byte(text[size_t(previous_char(text, target))]))
					target = previous_char(text, target);
			} else
				target = previous_char(text, caret);
			break;
		case B_RIGHT_ARROW:
			if (!extend && !collapsed && !byWord) {
				target = fData->selEnd;
				break;
			}
			if (byWord) {
				target = caret;
				int32 size = int32(text.size());
				while (target < size && !is_word_byte(text[size_t(target)]))
					target = next_char(text, target);
				while (target < size && is_word_byte(text[size_t(target)]))
					target = next_char(text, target);
			} else
				target = next_char(text, caret);
			break;
		case B_HOME:
			target = (keys & B_COMMAND_KEY) != 0 ? 0 : fData->lines[size_t(LineAt(caret))].start;
			break;
		case B_END: {
			if ((keys & B_COMMAND_KEY) != 0) {
				target = TextLength();
				break;
			}
			int32 line = LineAt(caret);
			const TextLine& at = fData->lines[size_t(line)];
			bool wrapped = line + 1 < CountLines() && fData->lines[size_t(line) + 1].start == at.end;
			// A wrapped line's end offset counts as the next line's start, so End stops before the
			// line's last character to stay on this line.
			target = wrapped ? previous_char(text, at.end) : at.end;
			break;
		}
		case B_UP_ARROW:
		case B_DOWN_ARROW:
		case B_PAGE_UP:
		case B_PAGE_DOWN: {
			BPoint point = PointAt(caret);
			// The x where vertical movement began is kept across several presses, so the caret
			// returns to its column after passing through shorter lines. Any other movement key
			// resets it to -1.
			if (fData->goalX < 0)
				fData->goalX = point.x;
			int32 lines = 1;
			if (key == B_PAGE_UP || key == B_PAGE_DOWN)
				lines = std::max(int32(1), int32(Bounds().Height() / std::max(1.0f, fData->lineHeight)) - 1);
			int32 line = LineAt(caret) + ((key == B_UP_ARROW || key == B_PAGE_UP) ? -lines : lines);
			if (line < 0) {
				target = 0;
				break;
			}
			if (line >= CountLines()) {
				target = TextLength();
				break;
			}
			float goal = fData->goalX;
			// Aims at the middle of the row so that rounding cannot pick a neighbouring line.
			target = OffsetAt(BPoint(goal, fData->textRect.top + (line + 0.5f) * fData->lineHeight));
			_MoveCaret(target, extend);
			fData->goalX = goal;
			return;
		}
		default:
			return;
	}
	if (!fData->selectable)
		extend = false;
	_MoveCaret(target, extend);
}

// Drawing.

void BTextView::_DrawLine(int32 line, float top)
{
	const TextLine& at = fData->lines[size_t(line)];
	const std::string& text = fData->text;
	float left = _LineLeft(line);
	// The selected part of the line, and past a selected line break the
	// rest of the line's width.
	int32 from = std::max(fData->selStart, at.start);
	int32 to = std::min(fData->selEnd, at.end);
	// True when the selection runs on past this line. An empty line within the selection has from
	// equal to to, and this is what gives it a visible highlight.
	bool breakSelected = fData->selStart <= at.end && fData->selEnd > at.end && at.end < TextLength();
	if (fData->selectable && fData->selStart != fData->selEnd && (from < to || breakSelected)) {
		float x1 = left + _WidthOf(at.start, std::max(from, at.start));
		float x2 = left + _WidthOf(at.start, std::max(to, from));
		if (breakSelected)
			x2 = std::max(x2, fData->textRect.right);
		rgb_color high = HighColor();
		rgb_color selection = ControlLook::SelectionColor();
		if (!IsFocus() || (Window() != NULL && !Window()->IsActive()))
			selection = tint_color(ViewColor(), B_DARKEN_1_TINT);
		SetHighColor(selection);
		FillRect(BRect(x1, top, x2, top + fData->lineHeight - 1));
		SetHighColor(high);
	}
	SetHighColor(fData->color);
	SetDrawingMode(B_OP_OVER);
	float baseline = top + fData->ascent;
	if (fData->hidden) {
		std::string bullets;
		for (int32 i = at.start; i < at.end; i++) {
			if (!is_continuation(text[size_t(i)]))
				bullets += kBullet;
		}
		DrawString(bullets.c_str(), BPoint(left, baseline));
		return;
	}
	int32 start = at.start;
	// Runs to the end inclusive to draw the last piece. The text is split at tabs and each piece
	// is placed with _WidthOf() from the line's start, so it lands on the same tab stops as the
	// layout and the caret.
	for (int32 i = at.start; i <= at.end; i++) {
		if (i < at.end && text[size_t(i)] != '\t')
			continue;
		if (i > start)
			DrawString(text.c_str() + start, i - start, BPoint(left + _WidthOf(at.start, start), baseline));
		start = i + 1;
	}
}

void BTextView::Draw(BRect updateRect)
{
	drawing_mode mode = DrawingMode();
	SetLowColor(ViewColor());
	// LineAt() clamps, so even an update area wholly outside the text draws the nearest line, and
	// the loop needs no check of its own.
	int32 first = LineAt(BPoint(0, updateRect.top));
	int32 last = LineAt(BPoint(0, updateRect.bottom));
	for (int32 line = first; line <= last; line++)
		_DrawLine(line, fData->textRect.top + line * fData->lineHeight);
	SetDrawingMode(mode);
	// The caret, while the view takes typing.
	if (fData->selStart == fData->selEnd && fData->editable && IsFocus() && fData->caretShown &&
		(Window() == NULL || Window()->IsActive())) {
		BPoint caret = PointAt(fData->selStart);
		SetHighColor(fData->color);
		StrokeLine(BPoint(caret.x, caret.y), BPoint(caret.x, caret.y + fData->lineHeight - 1));
	}
}

// Blinks the caret by flipping caretShown and redrawing the narrow strip around it. Edits and
// caret moves set caretShown to true, so the caret is visible right after them.
void BTextView::Pulse()
{
	if (!IsFocus() || !fData->editable || fData->selStart != fData->selEnd)
		return;
	fData->caretShown = !fData->caretShown;
	BPoint caret = PointAt(fData->selStart);
	Invalidate(BRect(caret.x - 1, caret.y, caret.x + 1, caret.y + fData->lineHeight));
}

// Input.

void BTextView::MouseDown(BPoint where)
{
	// Has to come before tracking is set below, because MakeFocus() sets tracking to 0 and would
	// end the drag before it began.
	if (!IsFocus() && (fData->editable || fData->selectable))
		MakeFocus(true);
	BMessage* message = Window() != NULL ? Window()->CurrentMessage() : NULL;
	int32 buttons = B_PRIMARY_MOUSE_BUTTON;
	int32 clicks = 1;
	if (message != NULL) {
		message->FindInt32("buttons", &buttons);
		message->FindInt32("clicks", &clicks);
	}
	if ((buttons & B_TERTIARY_MOUSE_BUTTON) != 0) {
		_PastePrimary(where);
		return;
	}
	if ((buttons & B_PRIMARY_MOUSE_BUTTON) == 0 || !fData->selectable)
		return;
	int32 offset = OffsetAt(where);
	fData->goalX = -1;
	// Clicks cycle through character, word and line: 1, 2, 3, then 4 is 1 again. A count of 0
	// gives 0 before the clamp, which makes it 1.
	fData->tracking = std::clamp((clicks - 1) % 3 + 1, int32(1), int32(3));
	if (fData->tracking == 2) {
		FindWord(offset, &fData->trackStart, &fData->trackEnd);
	} else if (fData->tracking == 3) {
		int32 line = LineAt(offset);
		// The unit first clicked is kept in trackStart and trackEnd, and a drag does not shrink
		// the selection below it. A line runs to the next line's start and so takes in its line
		// break.
		fData->trackStart = fData->lines[size_t(line)].start;
		fData->trackEnd = line + 1 < CountLines() ? fData->lines[size_t(line) + 1].start : TextLength();
	} else if ((current_modifiers(this) & B_SHIFT_KEY) != 0) {
		fData->trackStart = fData->trackEnd = fData->anchor;
		_MoveCaret(offset, true);
	} else {
		fData->trackStart = fData->trackEnd = offset;
	}
	// Skipped after a plain Shift click, where _MoveCaret() has already extended the selection and
	// the old anchor must survive.
	if (fData->tracking != 1 || (current_modifiers(this) & B_SHIFT_KEY) == 0) {
		_InvalidateSelection();
		fData->selStart = fData->trackStart;
		fData->selEnd = fData->trackEnd;
		fData->anchor = fData->trackStart;
		fData->typing = false;
		fData->caretShown = true;
		_InvalidateSelection();
	}
	// Asks for pointer events outside the view as well, so a drag can go on past its edges and its
	// release is seen.
	SetMouseEventMask(B_POINTER_EVENTS);
}

void BTextView::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (fData->tracking == 0)
		return;
	uint32 buttons = 0;
	BMessage* message = Window() != NULL ? Window()->CurrentMessage() : NULL;
	int32 pressed;
	if (message != NULL && message->FindInt32("buttons", &pressed) == B_OK)
		buttons = uint32(pressed);
	if ((buttons & B_PRIMARY_MOUSE_BUTTON) == 0)
		return;
	int32 offset = OffsetAt(where);
	int32 start = std::min(fData->trackStart, offset);
	int32 end = std::max(fData->trackEnd, offset);
	if (fData->tracking == 2) {
		int32 wordStart;
		int32 wordEnd;
		// Extends by whole words. In "one two three" with "two" (4 to 7) clicked twice, a drag
		// back to 1 selects 0 to 7 and a drag on to 9 selects 4 to 13.
		FindWord(offset, &wordStart, &wordEnd);
		start = std::min(fData->trackStart, wordStart);
		end = std::max(fData->trackEnd, offset < fData->trackStart ? fData->trackEnd : wordEnd);
	} else if (fData->tracking == 3) {
		int32 line = LineAt(offset);
		start = std::min(fData->trackStart, fData->lines[size_t(line)].start);
		end = std::max(fData->trackEnd, line + 1 < CountLines() ? fData->lines[size_t(line) + 1].start : TextLength());
	}
	if (start == fData->selStart && end == fData->selEnd)
		return;
	_InvalidateSelection();
	fData->selStart = start;
	fData->selEnd = end;
	// Dragging before the first unit puts the anchor at that unit's end, so a later Shift movement
	// extends from the far side and keeps the unit selected.
	fData->anchor = offset < fData->trackStart ? fData->trackEnd : fData->trackStart;
	_InvalidateSelection();
	ScrollToOffset(offset);
}

void BTextView::MouseUp(BPoint)
{
	if (fData->tracking == 0)
		return;
	fData->tracking = 0;
	_ClaimPrimary();
}

// Sorts a key into a Command shortcut, an edit, a movement or typed text; what the view has no use
// for goes on to BView. Command with a key that is not a letter, such as Home, falls through to
// the second switch.
void BTextView::KeyDown(const char* bytes, int32 numBytes)
{
	if (bytes == NULL || numBytes < 1)
		return;
	uint32 keys = current_modifiers(this);
	char key = bytes[0];
	if ((keys & B_COMMAND_KEY) != 0 && numBytes == 1 && isalpha(uint8(key))) {
		switch (tolower(uint8(key))) {
			case 'a':
				if (fData->selectable) {
					SelectAll();
					_ClaimPrimary();
				}
				break;
			case 'c':
				Copy(be_clipboard);
				break;
			case 'x':
				Cut(be_clipboard);
				break;
			case 'v':
				Paste(be_clipboard);
				break;
			case 'z':
				if ((keys & B_SHIFT_KEY) != 0)
					Redo();
				else
					Undo(be_clipboard);
				break;
			case 'y':
				Redo();
				break;
			default:
				BView::KeyDown(bytes, numBytes);
				break;
		}
		return;
	}
	switch (key) {
		case B_BACKSPACE:
		case B_DELETE: {
			if (!fData->editable)
				break;
			int32 from = fData->selStart;
			int32 to = fData->selEnd;
			// Without a selection one whole character goes, whatever its number of bytes. At the
			// text's start or end the range stays empty and _Replace() does nothing. The kind is
			// typing, so corrections are undone together with the words around them.
			if (from == to) {
				if (key == B_BACKSPACE)
					from = previous_char(fData->text, from);
				else
					to = next_char(fData->text, to);
			}
			_Replace(from, to, "", 0, B_UNDO_TYPING);
			break;
		}
		case B_LEFT_ARROW:
		case B_RIGHT_ARROW:
		case B_UP_ARROW:
		case B_DOWN_ARROW:
		case B_HOME:
		case B_END:
		case B_PAGE_UP:
		case B_PAGE_DOWN: {
			bool extend = (keys & B_SHIFT_KEY) != 0;
			_KeyMove(key, keys);
			if (extend)
				_ClaimPrimary();
			break;
		}
		case B_ENTER:
			// In a text control Enter is reported to the control and inserts no line break.
			if (fData->control != NULL) {
				BPrivate::TextControlAccess::EnterPressed(fData->control);
				break;
			}
			if (fData->editable) {
				std::string line("\n");
				if (fData->autoindent) {
					// Copies the blanks at the start of the caret's line, though none from behind
					// the caret. After "\t\tfoo" Enter types "\n\t\t" as a single edit.
					int32 start = fData->lines[size_t(LineAt(fData->selStart))].start;
					while (start < fData->selStart &&
						(fData->text[size_t(start)] == ' ' || fData->text[size_t(start)] == '\t'))
						line += fData->text[size_t(start++)];
				}
				_TypeText(line.data(), int32(line.size()));
			}
			break;
		case B_TAB:
			if (fData->control != NULL || !fData->editable)
				BView::KeyDown(bytes, numBytes);
			else
				_TypeText(bytes, numBytes);
			break;
		case B_ESCAPE:
		case B_FUNCTION_KEY:
		case B_INSERT:
			BView::KeyDown(bytes, numBytes);
			break;
		default:
			// The cast matters: where char is signed, the bytes of characters beyond ASCII are
			// negative and would be taken for control characters.
			if (uint8(key) >= 0x20)
				_TypeText(bytes, numBytes);
			else
				BView::KeyDown(bytes, numBytes);
			break;
	}
}

void BTextView::MakeFocus(bool focus)
{
	BView::MakeFocus(focus);
	fData->caretShown = true;
	fData->tracking = 0;
	Invalidate();
	// The frame around the view shows the focus, but just when this view is the one the scroll
	// view scrolls.
	BScrollView* scroller = dynamic_cast<BScrollView*>(Parent());
	if (scroller != NULL && scroller->Target() == this)
		scroller->SetBorderHighlighted(focus);
	if (fData->control != NULL)
		BPrivate::TextControlAccess::FocusChanged(fData->control, focus);
}

void BTextView::WindowActivated(bool active)
{
	// The selection's colour and the caret depend on whether the window is active, so both are
	// drawn again.
	fData->caretShown = true;
	Invalidate();
	BView::WindowActivated(active);
}

void BTextView::AttachedToWindow()
{
	BView::AttachedToWindow();
	_Layout();
	_UpdateScrollBars();
}

void BTextView::DetachedFromWindow()
{
	BView::DetachedFromWindow();
}

void BTextView::FrameResized(float width, float height)
{
	BView::FrameResized(width, height);
	// The text keeps its distance to the sides the view follows.
	BRect bounds = Bounds();
	// The insets stay and the rectangle follows: a width of 199 with an inset of 4 puts the right
	// side at 195. A size too small for the text keeps the old side, so the rectangle does not
	// turn inside out.
	float right = bounds.left + width - fData->rightInset;
	if (fData->wrap && right > fData->textRect.left + 1)
		fData->textRect.right = right - bounds.left;
	float bottom = height - fData->bottomInset;
	if (bottom > fData->textRect.top + 1)
		fData->textRect.bottom = bottom;
	_Layout();
	_UpdateScrollBars();
	Invalidate();
}

// Ranges come from the line table, so _Layout() must have run. With 40 lines of 15 and 4 above and
// below, the text is 608 high; 200 visible pixels give a range of 408, a small step of 15 and a
// large one of 185.
void BTextView::_UpdateScrollBars()
{
	BRect bounds = Bounds();
	float textHeight = CountLines() * fData->lineHeight + fData->textRect.top + fData->bottomInset;
	if (BScrollBar* bar = ScrollBar(B_VERTICAL)) {
		float visible = bounds.Height() + 1;
		float range = std::max(0.0f, textHeight - visible);
		bar->SetRange(0, range);
		bar->SetProportion(textHeight > 0 ? std::min(1.0f, visible / textHeight) : 1.0f);
		bar->SetSteps(fData->lineHeight, std::max(fData->lineHeight, visible - fData->lineHeight));
	}
	if (BScrollBar* bar = ScrollBar(B_HORIZONTAL)) {
		float widest = 0;
		for (const TextLine& line : fData->lines)
			widest = std::max(widest, line.width);
		float textWidth = widest + fData->textRect.left + fData->rightInset + 1;
		float visible = bounds.Width() + 1;
		bar->SetRange(0, std::max(0.0f, textWidth - visible));
		bar->SetProportion(textWidth > 0 ? std::min(1.0f, visible / textWidth) : 1.0f);
		bar->SetSteps(fData->lineHeight, std::max(fData->lineHeight, visible - fData->lineHeight));
	}
}

// Scrolls no further than needed to show the caret's line at the offset, and not at all if it is
// in view. Without a window it does nothing.
void BTextView::ScrollToOffset(int32 offset)
{
	if (Window() == NULL)
		return;
	BRect bounds = Bounds();
	BPoint point = PointAt(offset);
	BPoint to = bounds.LeftTop();
	if (point.y < bounds.top)
		to.y = std::max(0.0f, point.y - fData->textRect.top);
	else if (point.y + fData->lineHeight > bounds.bottom + 1)
		to.y = point.y + fData->lineHeight - bounds.Height() - 1 + fData->bottomInset;
	// Sideways only where lines are not wrapped: a one-line field follows
	// its caret.
	if (!fData->wrap || point.x > fData->textRect.right) {
		// Scrolling sideways goes a little past the caret so that some text around it shows; a
		// quarter of the width limits this in narrow views.
		float margin = std::min(bounds.Width() / 4, 20.0f);
		if (point.x < bounds.left + fData->textRect.left)
			to.x = std::max(0.0f, point.x - margin);
		else if (point.x > bounds.right - fData->rightInset)
			to.x = point.x - bounds.Width() + fData->rightInset + margin;
	}
	if (to != bounds.LeftTop())
		ScrollTo(to);
}

void BTextView::ScrollToSelection()
{
	// Follows the end that moves, the one away from the anchor, so extending a long selection does
	// not jump back to its fixed end.
	ScrollToOffset(fData->selStart == fData->anchor ? fData->selEnd : fData->selStart);
}

// Settings.

void BTextView::SetFont(const BFont* font, uint32 mask)
{
	BView::SetFont(font, mask);
	_Changed();
}

// Sets the font and colour of the whole text; a NULL argument leaves that part as it is.
void BTextView::SetFontAndColor(const BFont* font, uint32 mode, const rgb_color* color)
{
	if (font != NULL)
		BView::SetFont(font, mode);
	if (color != NULL)
		fData->color = *color;
	_Changed();
}

void BTextView::GetFontAndColor(int32, BFont* font, rgb_color* color) const
{
	if (font != NULL)
		GetFont(font);
	if (color != NULL)
		*color = fData->color;
}

void BTextView::SetTextRect(BRect rect)
{
	if (!rect.IsValid())
		return;
	fData->textRect = rect;
	BRect bounds = Bounds();
	// The insets are worked out again with the rectangle, otherwise the next FrameResized() would
	// bring back the old margins.
	fData->rightInset = std::max(0.0f, bounds.Width() - rect.right);
	fData->bottomInset = std::max(0.0f, bounds.Height() - rect.bottom);
	_Changed();
}

BRect BTextView::TextRect() const
{
	return fData->textRect;
}

void BTextView::SetInsets(float left, float top, float right, float bottom)
{
	// A scrolled view's bounds start at the scroll position, while insets count from the view's
	// own corner, so the bounds are moved to 0, 0 first. The rectangle stays at least 1 wide and
	// high, and so valid.
	BRect bounds = Bounds().OffsetToCopy(0, 0);
	SetTextRect(BRect(left, top, std::max(left + 1, bounds.right - right), std::max(top + 1, bounds.bottom - bottom)));
}

void BTextView::GetInsets(float* left, float* top, float* right, float* bottom) const
{
	if (left != NULL)
		*left = fData->textRect.left;
	if (top != NULL)
		*top = fData->textRect.top;
	if (right != NULL)
		*right = fData->rightInset;
	if (bottom != NULL)
		*bottom = fData->bottomInset;
}

void BTextView::SetStylable(bool stylable)
{
	fData->stylable = stylable;
}

bool BTextView::IsStylable() const
{
	return fData->stylable;
}

void BTextView::SetTabWidth(float width)
{
	// Written as a negated test so that NaN is refused as well. _WidthOf() divides by the tab
	// width, which must stay positive and finite.
	if (!(width > 0) || !std::isfinite(width) || width == fData->tabWidth)
		return;
	fData->tabWidth = width;
	_Changed();
}

float BTextView::TabWidth() const
{
	return fData->tabWidth;
}

void BTextView::MakeSelectable(bool selectable)
{
	if (selectable == fData->selectable)
		return;
	fData->selectable = selectable;
	// A text that cannot be selected keeps just a caret, placed at the old selection's end.
	if (!selectable)
		Select(fData->selEnd, fData->selEnd);
	Invalidate();
}

bool BTextView::IsSelectable() const
{
	return fData->selectable;
}

void BTextView::MakeEditable(bool editable)
{
	if (editable == fData->editable)
		return;
	fData->editable = editable;
	fData->typing = false;
	Invalidate();
}

bool BTextView::IsEditable() const
{
	return fData->editable;
}

void BTextView::SetWordWrap(bool wrap)
{
	if (wrap == fData->wrap)
		return;
	fData->wrap = wrap;
	_Changed();
}

bool BTextView::DoesWordWrap() const
{
	return fData->wrap;
}

// Limits later typing and pasting; text that is already longer is not cut. A negative limit counts
// as 0.
void BTextView::SetMaxBytes(int32 max)
{
	fData->maxBytes = std::max(max, int32(0));
}

int32 BTextView::MaxBytes() const
{
	return fData->maxBytes;
}

void BTextView::DisallowChar(uint32 character)
{
	fData->disallowed.insert(character);
}

void BTextView::AllowChar(uint32 character)
{
	fData->disallowed.erase(character);
}

void BTextView::SetAlignment(alignment align)
{
	if (align != B_ALIGN_LEFT && align != B_ALIGN_RIGHT && align != B_ALIGN_CENTER)
		return;
	if (align == fData->align)
		return;
	fData->align = align;
	// Alignment changes neither breaks nor widths, so drawing again is enough and no new layout is
	// needed.
	Invalidate();
}

alignment BTextView::Alignment() const
{
	return fData->align;
}

void BTextView::SetAutoindent(bool state)
{
	fData->autoindent = state;
}

bool BTextView::DoesAutoindent() const
{
	return fData->autoindent;
}

void BTextView::SetDoesUndo(bool undo)
{
	fData->doesUndo = undo;
	// Edits made while undo is off are not recorded, so steps kept from before would have offsets
	// that no longer fit the text.
	if (!undo) {
		fData->undo.clear();
		fData->redo.clear();
	}
}

bool BTextView::DoesUndo() const
{
	return fData->doesUndo;
}

void BTextView::HideTyping(bool enabled)
{
	if (enabled == fData->hidden)
		return;
	fData->hidden = enabled;
	// Bullets and real characters differ in width, so the lines have to be measured again.
	_Changed();
}

bool BTextView::IsTypingHidden() const
{
	return fData->hidden;
}

// Keeps the present width and asks for the height of all lines with the margins. The 1 taken off
// follows BRect, whose height is one less than the rows it covers.
void BTextView::GetPreferredSize(float* width, float* height)
{
	if (width != NULL)
		*width = Bounds().Width();
	if (height != NULL)
		*height = ceilf(CountLines() * fData->lineHeight + fData->textRect.top + fData->bottomInset) - 1;
}

void BTextView::ResizeToPreferred()
{
	float width;
	float height;
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
}

// Messages and scripting.

void BTextView::MessageReceived(BMessage* message)
{
	if (message == NULL)
		return;
	switch (message->what) {
		case B_CUT:
			Cut(be_clipboard);
			return;
		case B_COPY:
			Copy(be_clipboard);
			return;
		case B_PASTE:
			Paste(be_clipboard);
			return;
		case B_SELECT_ALL:
			SelectAll();
			_ClaimPrimary();
			return;
		case B_UNDO:
			Undo(be_clipboard);
			return;
		case B_REDO:
			Redo();
			return;
		case B_MOUSE_WHEEL_CHANGED: {
			float dy = 0;
			message->FindFloat("be:wheel_delta_y", &dy);
			// With a scroll bar the movement goes through its value, so bar and view stay in step.
			// Without one the same limit as in _UpdateScrollBars() is computed here and the
			// position clamped to it. One unit of the wheel is kWheelLines lines.
			if (BScrollBar* bar = ScrollBar(B_VERTICAL)) {
				bar->SetValue(bar->Value() + dy * fData->lineHeight * kWheelLines);
			} else {
				float limit = std::max(0.0f,
					CountLines() * fData->lineHeight + fData->textRect.top + fData->bottomInset - Bounds().Height() -
						1);
				ScrollTo(BPoint(
					Bounds().left, std::clamp(Bounds().top + dy * fData->lineHeight * kWheelLines, 0.0f, limit)));
			}
			return;
		}
		default:
			break;
	}
	// Messages that the property table does not answer go on to the base class.
	if (!kTextViewProperties.Answer(this, message))
		BView::MessageReceived(message);
}

// Tries the view's own properties first; target is read just when Resolve() returns true.
BHandler* BTextView::ResolveSpecifier(
	BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property)
{
	BHandler* target;
	if (kTextViewProperties.Resolve(this, message, index, specifier, what, property, &target))
		return target;
	return BView::ResolveSpecifier(message, index, specifier, what, property);
}

// Adds this class's suite and then lets BView add its own, unless the first step failed.
status_t BTextView::GetSupportedSuites(BMessage* data)
{
	status_t status = kTextViewProperties.AddSuite(data, "suite/vnd.Be-text-view");
	return status == B_OK ? BView::GetSupportedSuites(data) : status;
}

// Room for a later minor version.
void BTextView::_ReservedTextView1()
{}
void BTextView::_ReservedTextView2()
{}
void BTextView::_ReservedTextView3()
{}
