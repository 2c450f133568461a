#pragma once

#include <Flattenable.h>
#include <SupportDefs.h>
#include <TypeConstants.h>

#include <string>

class BMessage;

// The fields of a compound value a property takes: up to five names, each
// with its type.
struct B_EXPORT compound_type {
	// One field: its name and type.
	struct field_pair {
		const char* name;
		type_code type;
	};
	field_pair pairs[5];
};

// One scripting property of a handler: the commands and specifier forms it
// takes. An empty commands list takes every command, an empty specifiers
// list every form; lists end at the first 0.
struct B_EXPORT property_info {
	const char* name;
	uint32 commands[10];
	uint32 specifiers[10];
	const char* usage;
	uint32 extra_data;
	uint32 types[10];
	compound_type ctypes[3];
	uint32 _reserved[10];
};

enum value_kind { B_COMMAND_KIND = 0, B_TYPE_CODE_KIND = 1 };

// A value a handler's scripting suite names besides its properties: a
// command it takes, or a type code.
struct B_EXPORT value_info {
	const char* name;
	uint32 value;
	value_kind kind;
	const char* usage;
	uint32 extra_data;
	uint32 _reserved[10];
};

// The table of a handler's scripting properties. Both arrays end with an
// entry whose name is NULL. The table flattens to B_PROPERTY_INFO_TYPE, so a
// suite can travel in a reply; an unflattened table owns its copy.
class B_EXPORT BPropertyInfo : public BFlattenable {
public:
	// With freeOnDelete the arrays, made with new[], are deleted with the
	// table; their strings are not.
	BPropertyInfo(property_info* properties = NULL, value_info* values = NULL, bool freeOnDelete = false);
	virtual ~BPropertyInfo();

	// The index of the first property that takes the message's command at
	// that specifier form; B_ERROR when none does. The property's
	// extra_data goes to data (a uint32) when given.
	virtual int32 FindMatch(
		BMessage* message, int32 index, BMessage* specifier, int32 form, const char* property, void* data = NULL) const;

	virtual bool IsFixedSize() const;
	virtual type_code TypeCode() const;
	virtual ssize_t FlattenedSize() const;
	virtual status_t Flatten(void* buffer, ssize_t size) const;
	virtual bool AllowsTypeCode(type_code code) const;
	virtual status_t Unflatten(type_code code, const void* buffer, ssize_t size);

	const property_info* Properties() const { return fProperties; }
	const value_info* Values() const { return fValues; }
	int32 CountProperties() const;
	int32 CountValues() const;

	void PrintToStream() const;
	std::string ToString() const;

private:
	BPropertyInfo(const BPropertyInfo&) = delete;
	BPropertyInfo& operator=(const BPropertyInfo&) = delete;

	void _FreeOwned();

	property_info* fProperties;
	value_info* fValues;
	bool fFreeOnDelete;
	// Set for an unflattened table: its strings are ours too.
	bool fOwnsStrings;

private:
	// Room for the virtual methods a later minor version adds, and for its members.
	virtual void _ReservedPropertyInfo1();
	virtual void _ReservedPropertyInfo2();
	virtual void _ReservedPropertyInfo3();
	[[maybe_unused]] uint32 _reservedPropertyInfo[4];
};
