#pragma once

#include "display/Display.h"

#include <vector>

namespace BPrivate {

// The icon this process's executable carries in its resources ('ICON' and
// 'MICN', or any square of palette indices), in full colour, largest first
// and one of each size; read once. Empty for a program without one.
const std::vector<DisplayIcon>& application_icons();

} // namespace BPrivate
