#include <Archivable.h>

#include <Message.h>

#include "app/ReplicantLoader.h"
#include "kernel/ImageList.h"
#include "support/ClassInfo.h"

#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
#include <string>
#include <typeinfo>

BArchivable::BArchivable()
{}

BArchivable::BArchivable(BMessage*)
{}

// An object made from an add-on's code holds that add-on loaded until it is
// gone.
BArchivable::~BArchivable()
{
	BPrivate::forget_object(this);
}

status_t BArchivable::Archive(BMessage* into, bool) const
{
	if (into == NULL)
		return B_BAD_VALUE;
	int status = 0;
	char* name = abi::__cxa_demangle(typeid(*this).name(), NULL, NULL, &status);
	if (name == NULL)
		return B_ERROR;
	status_t result = into->AddString("class", name);
	free(name);
	return result;
}

BArchivable* BArchivable::Instantiate(BMessage*)
{
	return NULL;
}

status_t BArchivable::Perform(perform_code, void*)
{
	return B_ERROR;
}

namespace {

// The mangled name of "Class::Instantiate(BMessage*)", nested names included.
bool mangled_instantiate_name(const char* className, std::string* symbol)
{
	std::string parts;
	bool nested;
	if (!BPrivate::mangle_class_name(className, &parts, &nested))
		return false;
	*symbol = "_ZN" + parts + "11InstantiateEP8BMessage";
	return true;
}

} // namespace

instantiation_func find_instantiation_func(const char* className)
{
	if (className == NULL)
		return NULL;
	std::string symbol;
	if (!mangled_instantiate_name(className, &symbol))
		return NULL;
	// The add-on whose code is making objects now first: its own classes,
	// where another image has one of the same name.
	image_id preferred = BPrivate::PreferredImage::Current();
	void* function = preferred >= 0 ? BPrivate::find_add_on_symbol_in(preferred, symbol.c_str()) : NULL;
	// Every image loaded into the team, the executable included (it exports
	// its symbols), is searched.
	if (function == NULL)
		function = dlsym(RTLD_DEFAULT, symbol.c_str());
	// Add-ons are loaded with local symbols, so they are searched one by one.
	if (function == NULL)
		function = BPrivate::find_add_on_symbol(symbol.c_str(), NULL);
	return reinterpret_cast<instantiation_func>(function);
}

instantiation_func find_instantiation_func(BMessage* archive)
{
	if (archive == NULL)
		return NULL;
	const char* name;
	for (int32 i = 0; archive->FindString("class", i, &name) == B_OK; i++) {
		instantiation_func function = find_instantiation_func(name);
		if (function != NULL)
			return function;
	}
	return NULL;
}

bool validate_instantiation(BMessage* from, const char* className)
{
	if (from == NULL || className == NULL)
		return false;
	const char* name;
	for (int32 i = 0; from->FindString("class", i, &name) == B_OK; i++) {
		if (std::string(name) == className)
			return true;
	}
	return false;
}

BArchivable* instantiate_object(BMessage* from, int32* id)
{
	if (id != NULL)
		*id = -1;
	// The class may live in the replicant library of the application that
	// made the archive; only that application's own folder is looked in,
	// and that library first.
	image_id image = -1;
	instantiation_func function = BPrivate::ReplicantLoader::FindInstantiation(from, &image);
	if (function == NULL)
		return NULL;
	BArchivable* object;
	{
		BPrivate::PreferredImage preferred(image);
		object = function(from);
	}
	// Objects made by an add-on's code keep it from being unloaded on request.
	if (object != NULL && image >= 0)
		BPrivate::note_object_from_add_on(object, image);
	if (id != NULL)
		*id = image;
	return object;
}

BArchivable* instantiate_object(BMessage* from)
{
	return instantiate_object(from, NULL);
}

// Room for a later minor version.
void BArchivable::_ReservedArchivable1()
{}
void BArchivable::_ReservedArchivable2()
{}
void BArchivable::_ReservedArchivable3()
{}
