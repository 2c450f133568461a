#pragma once

#include <SupportDefs.h>

#include <string>
#include <typeinfo>

namespace BPrivate {

// Mangled parts of a class name as archives write it ("BView",
// "Name::Space::Class"): each part as its length and its characters, and
// whether there was more than one. false for a name that is no C++ class.
bool mangle_class_name(const char* className, std::string* parts, bool* nested);

// Whether the class of that name, found by its type information among the
// images of the team, is base or derives publicly from it. Nothing is
// constructed to learn it; false when the class is not found. An add-on
// given is looked in first: the class its own code defines, where another
// image has one of the same name.
bool class_derives_from(const char* className, const std::type_info& base, int32 image = -1);

} // namespace BPrivate
