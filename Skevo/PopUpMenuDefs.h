#pragma once

// Command codes of the target pop-up's layout "PopUpMenu": one per shelf the
// inspector can look into. They are also what the settings keep under
// "TargetShelf".
enum { CMD_TARGET_CONTAINER = 17, CMD_TARGET_DESKBAR = 19, CMD_TARGET_DESKTOP = 21 };
