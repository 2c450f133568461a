#pragma once

#include <Archivable.h>

#include <functional>

class BMessage;
class BView;

namespace BPrivate {

// Every archivable class of the interface kit, NULL-terminated.
const instantiation_func* archivable_interface_classes();

// Instantiates the views archived under "_views", in their order, handing
// each to add before the next is made; what is no view is deleted.
void add_archived_children(const BMessage* archive, const std::function<void(BView*)>& add);

} // namespace BPrivate
