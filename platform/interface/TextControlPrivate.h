#pragma once

class BTextControl;

namespace BPrivate {

// What the input view of a text control tells the control.
struct TextControlAccess {
	// The user changed the text.
	static void TextChanged(BTextControl* control);
	static void EnterPressed(BTextControl* control);
	static void FocusChanged(BTextControl* control, bool focus);
};

} // namespace BPrivate
