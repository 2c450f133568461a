#pragma once

#include <SupportDefs.h>

class BMenuBar;

// The commands of the "File" and "Edit" menus both programs' layouts carry,
// by each program's own codes.
struct FileEditCommands {
	uint32 newFile;
	uint32 open;
	uint32 save;
	uint32 saveAs;
	uint32 about;
	uint32 quit;
	uint32 undo;
	uint32 cut;
	uint32 copy;
	uint32 paste;
};

// What an open menu of the bar offers of them: only About and Quit do
// anything. A command the bar lacks is passed over.
void SetMenuStates(BMenuBar* bar, const FileEditCommands& commands);
