#pragma once

#include <Archivable.h>

namespace BPrivate {

// Every archivable class of the interface kit, NULL-terminated.
const instantiation_func* archivable_interface_classes();

} // namespace BPrivate
