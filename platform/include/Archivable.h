#pragma once

#include <SupportDefs.h>

class BMessage;

// An object that can be written into a message, its archive, and made
// again from one, in this program or another (a replicant is a view
// archived by one program and made again in another).
class B_EXPORT BArchivable {
public:
	BArchivable();
	BArchivable(BMessage* from);
	virtual ~BArchivable();

	// Adds "class" with this object's class name; subclasses add their own
	// fields after calling the base version.
	virtual status_t Archive(BMessage* into, bool deep = true) const;
	// Each archivable class has its own, public, static and defined out of
	// line, in a class at namespace scope: instantiate_object finds it by
	// its symbol, in a library (which shows its symbols) or in an
	// executable linked with the platform's flags. It returns NULL for an
	// archive that validate_instantiation refuses.
	static BArchivable* Instantiate(BMessage* from);

	virtual status_t Perform(perform_code d, void* arg);

private:
	// Room for the virtual methods a later minor version adds, and for its members.
	virtual void _ReservedArchivable1();
	virtual void _ReservedArchivable2();
	virtual void _ReservedArchivable3();
	[[maybe_unused]] uint32 _reservedArchivable[4];
};

typedef BArchivable* (*instantiation_func)(BMessage*);

// Finds the static Instantiate(BMessage*) of the class named in "class" by
// its symbol in the loaded images, loading the replicant library of the
// application named in "add_on" when it must, and calls it. NULL when none
// is found or it refuses the archive.
B_EXPORT BArchivable* instantiate_object(BMessage* from);
B_EXPORT BArchivable* instantiate_object(BMessage* from, int32* id);
B_EXPORT bool validate_instantiation(BMessage* from, const char* className);
B_EXPORT instantiation_func find_instantiation_func(const char* className);
B_EXPORT instantiation_func find_instantiation_func(BMessage* archive);
