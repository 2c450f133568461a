/*
 * Pairs each File and Edit command with a fixed enabled state, then sets it on the matching menu
 * item; other items keep theirs.
 */
#include "MenuStates.h"

#include <MenuBar.h>
#include <MenuItem.h>

void SetMenuStates(BMenuBar* bar, const FileEditCommands& commands)
{
	if (bar == NULL)
		return;
	// Built on every call, because the codes come from the caller.
	const struct {
		uint32 command;
		bool enabled;
	} states[] = {
		{commands.newFile, false},
		{commands.open, false},
		{commands.save, false},
		{commands.saveAs, false},
		{commands.about, true},
		{commands.quit, true},
		{commands.undo, false},
		{commands.cut, false},
		{commands.copy, false},
		{commands.paste, false},
	};
	for (const auto& state : states) {
		BMenuItem* item = bar->FindItem(state.command);
		if (item != NULL)
			item->SetEnabled(state.enabled);
	}
}
