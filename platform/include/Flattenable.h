#pragma once

#include <SupportDefs.h>

// An object that flattens to bytes of its own type code and is made again
// from them: what a message carries with AddFlat and FindFlat.
class B_EXPORT BFlattenable {
public:
	virtual ~BFlattenable();

	virtual bool IsFixedSize() const = 0;
	virtual type_code TypeCode() const = 0;
	virtual ssize_t FlattenedSize() const = 0;
	virtual status_t Flatten(void* buffer, ssize_t size) const = 0;
	virtual bool AllowsTypeCode(type_code code) const;
	virtual status_t Unflatten(type_code code, const void* buffer, ssize_t size) = 0;

private:
	// Room for the virtual methods a later minor version adds, and for its members.
	virtual void _ReservedFlattenable1();
	virtual void _ReservedFlattenable2();
	virtual void _ReservedFlattenable3();
	[[maybe_unused]] uint32 _reservedFlattenable[4];
};
