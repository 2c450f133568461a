#pragma once

#include <AppDefs.h>
#include <OS.h>
#include <Rect.h>
#include <SupportDefs.h>
#include <TypeConstants.h>

#include <string>

class BDataIO;
class BFlattenable;
class BHandler;
// Declared and not included, because Messenger.h itself includes this header. Code that passes a
// BMessenger by value must include Messenger.h to have the complete type.
class BMessenger;
struct entry_ref;

namespace BPrivate {
struct MessageBody;
class ReplyPath;
struct MessageAccess;
} // namespace BPrivate

// Specifier forms of the scripting protocol.
enum {
	// Zero cannot be listed as a form in a property_info, since its specifiers list ends at the
	// first 0.
	B_NO_SPECIFIER = 0,
	// The numbering runs on from 1, so index is 2, name is 6 and ID is 7. A form inserted in the
	// middle would shift the later ones and change their meaning for programs built with the old
	// values.
	B_DIRECT_SPECIFIER = 1,
	B_INDEX_SPECIFIER,
	B_REVERSE_INDEX_SPECIFIER,
	B_RANGE_SPECIFIER,
	B_REVERSE_RANGE_SPECIFIER,
	B_NAME_SPECIFIER,
	B_ID_SPECIFIER,

	B_SPECIFIERS_END = 128
};

#define B_FIELD_NAME_LENGTH 255
#define B_PROPERTY_NAME_LENGTH 255

// What every part of the system speaks: a command (what) with named, typed
// fields (each name one type, one or more values), a specifier stack for
// scripting and, once received, the way to reply. Archives, settings, shelf
// stores and scripting requests are messages; its flattened form is in the
// reference's "The flattened form of a BMessage".
class B_EXPORT BMessage {
public:
	uint32 what;

	BMessage();
	// Not explicit, so a bare number converts where a const BMessage& is expected: HasSameData(5)
	// compares with a temporary message whose what is 5.
	BMessage(uint32 what);
	// Declared together with the assignment and the destructor because a member-by-member copy
	// would leave two objects pointing at one body. Declaring them also means there is no implicit
	// move, so returning or storing a temporary may cost a full copy.
	BMessage(const BMessage& other);
	virtual ~BMessage();

	BMessage& operator=(const BMessage& other);

	// Field information. GetInfo by type walks the fields of that type
	// (B_ANY_TYPE for all) in the order they were added.
	status_t GetInfo(
		type_code typeRequested, int32 index, char** nameFound, type_code* typeFound, int32* countFound = NULL) const;
	status_t GetInfo(const char* name, type_code* typeFound, int32* countFound = NULL) const;
	// The pointer type of the third argument picks between this form and the one with countFound,
	// so a plain NULL there is ambiguous. Leave the argument out, or use the four-argument form.
	status_t GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const;
	status_t GetInfo(const char* name, type_code* typeFound, int32* countFound, bool* fixedSize) const;

	// Counts names, not values: a name that holds three int32 values adds 1 to the result.
	int32 CountNames(type_code type) const;
	bool IsEmpty() const;
	bool IsSystem() const;
	bool IsReply() const;
	void PrintToStream() const;
	std::string ToString() const;

	status_t Rename(const char* oldEntry, const char* newEntry);

	// Delivery.
	bool WasDelivered() const;
	// Tells whether the sender is blocked in a synchronous send, waiting for the reply. Such a
	// sender stays blocked until it is answered or its reply timeout passes.
	bool IsSourceWaiting() const;
	bool IsSourceRemote() const;
	BMessenger ReturnAddress() const;
	const BMessage* Previous() const;
	bool WasDropped() const;
	BPoint DropPoint(BPoint* offset = NULL) const;

	// Replies, on the path the message came by.
	status_t SendReply(uint32 command, BHandler* replyTo = NULL);
	// The type of the second argument selects the mode: a handler or a messenger names where an
	// answer to this reply goes, while a BMessage waits for that answer. An explicit NULL fits
	// both pointer types and does not compile without a cast.
	status_t SendReply(BMessage* reply, BHandler* replyTo = NULL, bigtime_t timeout = B_INFINITE_TIMEOUT);
	status_t SendReply(BMessage* reply, BMessenger replyTo, bigtime_t timeout = B_INFINITE_TIMEOUT);
	// A command of literal 0 matches both uint32 and a null BMessage pointer, so it needs a cast
	// to uint32.
	status_t SendReply(uint32 command, BMessage* replyToReply);
	// Waits twice, with a separate limit for each step: sendTimeout covers delivering the reply,
	// replyTimeout covers the answer that fills replyToReply. With both left at the default the
	// caller can block forever if the other side does not answer.
	status_t SendReply(BMessage* reply, BMessage* replyToReply, bigtime_t sendTimeout = B_INFINITE_TIMEOUT,
		bigtime_t replyTimeout = B_INFINITE_TIMEOUT);

	// The flattened form is self-delimiting: bytes after it are ignored.
	ssize_t FlattenedSize() const;
	// Here size is the room in the buffer, so call FlattenedSize() first and allocate at least
	// that much. Adding or replacing a value in between can make the earlier figure too small.
	status_t Flatten(char* buffer, ssize_t size) const;
	status_t Flatten(BDataIO* stream, ssize_t* size = NULL) const;
	// Trusts the buffer to hold as many bytes as the header says; use the
	// sized form for bytes of unknown origin.
	status_t Unflatten(const char* flatBuffer);
	status_t Unflatten(const char* flatBuffer, ssize_t size);
	status_t Unflatten(BDataIO* stream);

	// Scripting specifiers: a stack, resolved from the last one added.
	status_t AddSpecifier(const char* property);
	// The argument types choose the specifier form: an int32 gives an index, two give an index and
	// a range, a string gives a name. To address the Frame of Window 0, add "Frame" first and then
	// "Window" with 0, because the last one added is resolved first.
	status_t AddSpecifier(const char* property, int32 index);
	status_t AddSpecifier(const char* property, int32 index, int32 range);
	status_t AddSpecifier(const char* property, const char* name);
	// The way to add a form that has no overload of its own, such as a reverse index, a reverse
	// range or an ID. The form goes in the what of the specifier message.
	status_t AddSpecifier(const BMessage* specifier);
	status_t SetCurrentSpecifier(int32 index);
	// The three pointers after index default to NULL, so a caller asks just for the parts it
	// needs.
	status_t GetCurrentSpecifier(
		int32* index, BMessage* specifier = NULL, int32* what = NULL, const char** property = NULL) const;
	bool HasSpecifiers() const;
	status_t PopSpecifier();

	// Adding. A name holds values of one type only: adding another type to
	// it fails with B_BAD_TYPE. A field beyond B_MESSAGE_MAX_FIELDS, or a
	// value past B_MESSAGE_MAX_UNFLATTENED_COST, fails with B_NO_MEMORY, as
	// Unflatten would refuse the message.
	status_t AddRect(const char* name, BRect rect);
	status_t AddPoint(const char* name, BPoint point);
	status_t AddString(const char* name, const char* string);
	status_t AddString(const char* name, const std::string& string);
	status_t AddInt8(const char* name, int8 value);
	// Signed and unsigned integers have different type codes, so a value added here is not found
	// by FindInt8, even when it would fit.
	status_t AddUInt8(const char* name, uint8 value);
	status_t AddInt16(const char* name, int16 value);
	status_t AddUInt16(const char* name, uint16 value);
	status_t AddInt32(const char* name, int32 value);
	status_t AddUInt32(const char* name, uint32 value);
	status_t AddInt64(const char* name, int64 value);
	status_t AddUInt64(const char* name, uint64 value);
	status_t AddBool(const char* name, bool value);
	status_t AddFloat(const char* name, float value);
	status_t AddDouble(const char* name, double value);
	// Stores the address, not what it points to. The receiver can use it only in the same team,
	// and the sender must keep the object alive until then.
	status_t AddPointer(const char* name, const void* pointer);
	status_t AddMessenger(const char* name, BMessenger messenger);
	status_t AddRef(const char* name, const entry_ref* ref);
	status_t AddMessage(const char* name, const BMessage* message);
	status_t AddFlat(const char* name, BFlattenable* object, int32 count = 1);
	status_t AddFlat(const char* name, const BFlattenable* object, int32 count = 1);
	// One call adds one value of numBytes; count is a hint of how many values will follow, not the
	// number of items in data. Pass false for isFixedSize when values under this name differ in
	// length.
	status_t AddData(
		const char* name, type_code type, const void* data, ssize_t numBytes, bool isFixedSize = true, int32 count = 1);

	// Removing.
	status_t RemoveData(const char* name, int32 index = 0);
	// Drops the name with its whole array, where RemoveData takes out a single value and moves
	// later ones down: after removing index 0 of three, the old index 1 is 0. Loops that remove by
	// index should therefore run from the end.
	status_t RemoveName(const char* name);
	status_t MakeEmpty();

	// Finding. B_NAME_NOT_FOUND for a missing name, B_BAD_TYPE for a name of
	// another type, B_BAD_INDEX past the last value.
	status_t FindRect(const char* name, BRect* rect) const;
	status_t FindRect(const char* name, int32 index, BRect* rect) const;
	status_t FindPoint(const char* name, BPoint* point) const;
	status_t FindPoint(const char* name, int32 index, BPoint* point) const;
	// The pointer leads into the message's own storage. Do not free it, and do not use it after
	// the message is changed or destroyed; the std::string form gives a copy that outlives both.
	status_t FindString(const char* name, const char** string) const;
	status_t FindString(const char* name, int32 index, const char** string) const;
	status_t FindString(const char* name, std::string* string) const;
	status_t FindString(const char* name, int32 index, std::string* string) const;
	status_t FindInt8(const char* name, int8* value) const;
	status_t FindInt8(const char* name, int32 index, int8* value) const;
	status_t FindUInt8(const char* name, uint8* value) const;
	status_t FindUInt8(const char* name, int32 index, uint8* value) const;
	status_t FindInt16(const char* name, int16* value) const;
	status_t FindInt16(const char* name, int32 index, int16* value) const;
	status_t FindUInt16(const char* name, uint16* value) const;
	status_t FindUInt16(const char* name, int32 index, uint16* value) const;
	status_t FindInt32(const char* name, int32* value) const;
	status_t FindInt32(const char* name, int32 index, int32* value) const;
	status_t FindUInt32(const char* name, uint32* value) const;
	status_t FindUInt32(const char* name, int32 index, uint32* value) const;
	status_t FindInt64(const char* name, int64* value) const;
	status_t FindInt64(const char* name, int32 index, int64* value) const;
	status_t FindUInt64(const char* name, uint64* value) const;
	status_t FindUInt64(const char* name, int32 index, uint64* value) const;
	status_t FindBool(const char* name, bool* value) const;
	status_t FindBool(const char* name, int32 index, bool* value) const;
	status_t FindFloat(const char* name, float* value) const;
	status_t FindFloat(const char* name, int32 index, float* value) const;
	status_t FindDouble(const char* name, double* value) const;
	status_t FindDouble(const char* name, int32 index, double* value) const;
	status_t FindPointer(const char* name, void** pointer) const;
	status_t FindPointer(const char* name, int32 index, void** pointer) const;
	status_t FindMessenger(const char* name, BMessenger* messenger) const;
	status_t FindMessenger(const char* name, int32 index, BMessenger* messenger) const;
	status_t FindRef(const char* name, entry_ref* ref) const;
	status_t FindRef(const char* name, int32 index, entry_ref* ref) const;
	// Fills the caller's object, so later changes to it do not reach the message it came from.
	// Write them back with ReplaceMessage.
	status_t FindMessage(const char* name, BMessage* message) const;
	status_t FindMessage(const char* name, int32 index, BMessage* message) const;
	// The object must already exist and accept the stored type code, since it is the object that
	// unflattens the bytes into itself.
	status_t FindFlat(const char* name, BFlattenable* object) const;
	status_t FindFlat(const char* name, int32 index, BFlattenable* object) const;
	// Both results describe storage inside the message, under the same lifetime rule as the const
	// char* form of FindString.
	status_t FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const;
	status_t FindData(const char* name, type_code type, int32 index, const void** data, ssize_t* numBytes) const;

	// Replacing an existing value.
	status_t ReplaceRect(const char* name, BRect rect);
	status_t ReplaceRect(const char* name, int32 index, BRect rect);
	status_t ReplacePoint(const char* name, BPoint point);
	status_t ReplacePoint(const char* name, int32 index, BPoint point);
	status_t ReplaceString(const char* name, const char* string);
	status_t ReplaceString(const char* name, int32 index, const char* string);
	status_t ReplaceInt8(const char* name, int8 value);
	// Index comes before value, and both are plain integers, so swapping them still compiles:
	// ("n", 2, 7) sets the third value to 7.
	status_t ReplaceInt8(const char* name, int32 index, int8 value);
	status_t ReplaceUInt8(const char* name, uint8 value);
	status_t ReplaceUInt8(const char* name, int32 index, uint8 value);
	status_t ReplaceInt16(const char* name, int16 value);
	status_t ReplaceInt16(const char* name, int32 index, int16 value);
	status_t ReplaceUInt16(const char* name, uint16 value);
	status_t ReplaceUInt16(const char* name, int32 index, uint16 value);
	status_t ReplaceInt32(const char* name, int32 value);
	status_t ReplaceInt32(const char* name, int32 index, int32 value);
	status_t ReplaceUInt32(const char* name, uint32 value);
	status_t ReplaceUInt32(const char* name, int32 index, uint32 value);
	status_t ReplaceInt64(const char* name, int64 value);
	status_t ReplaceInt64(const char* name, int32 index, int64 value);
	status_t ReplaceUInt64(const char* name, uint64 value);
	status_t ReplaceUInt64(const char* name, int32 index, uint64 value);
	status_t ReplaceBool(const char* name, bool value);
	status_t ReplaceBool(const char* name, int32 index, bool value);
	status_t ReplaceFloat(const char* name, float value);
	status_t ReplaceFloat(const char* name, int32 index, float value);
	status_t ReplaceDouble(const char* name, double value);
	status_t ReplaceDouble(const char* name, int32 index, double value);
	status_t ReplacePointer(const char* name, const void* pointer);
	status_t ReplacePointer(const char* name, int32 index, const void* pointer);
	status_t ReplaceMessenger(const char* name, BMessenger messenger);
	status_t ReplaceMessenger(const char* name, int32 index, BMessenger messenger);
	status_t ReplaceRef(const char* name, const entry_ref* ref);
	status_t ReplaceRef(const char* name, int32 index, const entry_ref* ref);
	status_t ReplaceMessage(const char* name, const BMessage* message);
	status_t ReplaceMessage(const char* name, int32 index, const BMessage* message);
	status_t ReplaceFlat(const char* name, BFlattenable* object);
	status_t ReplaceFlat(const char* name, int32 index, BFlattenable* object);
	status_t ReplaceFlat(const char* name, const BFlattenable* object);
	status_t ReplaceFlat(const char* name, int32 index, const BFlattenable* object);
	status_t ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes);
	status_t ReplaceData(const char* name, type_code type, int32 index, const void* data, ssize_t numBytes);

	// Presence of a value of that type at that index.
	bool HasRect(const char* name, int32 index = 0) const;
	bool HasPoint(const char* name, int32 index = 0) const;
	bool HasString(const char* name, int32 index = 0) const;
	bool HasInt8(const char* name, int32 index = 0) const;
	bool HasUInt8(const char* name, int32 index = 0) const;
	bool HasInt16(const char* name, int32 index = 0) const;
	bool HasUInt16(const char* name, int32 index = 0) const;
	bool HasInt32(const char* name, int32 index = 0) const;
	bool HasUInt32(const char* name, int32 index = 0) const;
	bool HasInt64(const char* name, int32 index = 0) const;
	bool HasUInt64(const char* name, int32 index = 0) const;
	bool HasBool(const char* name, int32 index = 0) const;
	bool HasFloat(const char* name, int32 index = 0) const;
	bool HasDouble(const char* name, int32 index = 0) const;
	bool HasPointer(const char* name, int32 index = 0) const;
	bool HasMessenger(const char* name, int32 index = 0) const;
	bool HasRef(const char* name, int32 index = 0) const;
	bool HasMessage(const char* name, int32 index = 0) const;
	// The object serves to name the type that is looked for; its contents are not compared with
	// the stored value.
	bool HasFlat(const char* name, const BFlattenable* object) const;
	bool HasFlat(const char* name, int32 index, const BFlattenable* object) const;
	bool HasData(const char* name, type_code type, int32 index = 0) const;

	// The value, or 0 (false, an empty rect, the origin, NULL) when the
	// field is missing or of another type.
	BRect FindRect(const char* name, int32 index = 0) const;
	BPoint FindPoint(const char* name, int32 index = 0) const;
	// NULL stands for a missing field, so test the result before passing it to string functions.
	const char* FindString(const char* name, int32 index = 0) const;
	// A result of 0 does not tell a stored 0 from a missing field; use the status form when that
	// matters. These forms have no unsigned variants, for which the Get family serves.
	int8 FindInt8(const char* name, int32 index = 0) const;
	int16 FindInt16(const char* name, int32 index = 0) const;
	int32 FindInt32(const char* name, int32 index = 0) const;
	int64 FindInt64(const char* name, int32 index = 0) const;
	bool FindBool(const char* name, int32 index = 0) const;
	float FindFloat(const char* name, int32 index = 0) const;
	double FindDouble(const char* name, int32 index = 0) const;

	// The value, or the given default.
	BRect GetRect(const char* name, BRect defaultValue) const;
	BPoint GetPoint(const char* name, BPoint defaultValue) const;
	// There is no index here, so the first value is read. When the default is returned it is the
	// caller's own pointer, which must live as long as the result is used.
	const char* GetString(const char* name, const char* defaultValue) const;
	int8 GetInt8(const char* name, int8 defaultValue) const;
	uint8 GetUInt8(const char* name, uint8 defaultValue) const;
	int16 GetInt16(const char* name, int16 defaultValue) const;
	uint16 GetUInt16(const char* name, uint16 defaultValue) const;
	int32 GetInt32(const char* name, int32 defaultValue) const;
	uint32 GetUInt32(const char* name, uint32 defaultValue) const;
	int64 GetInt64(const char* name, int64 defaultValue) const;
	uint64 GetUInt64(const char* name, uint64 defaultValue) const;
	bool GetBool(const char* name, bool defaultValue) const;
	float GetFloat(const char* name, float defaultValue) const;
	double GetDouble(const char* name, double defaultValue) const;

	// Two messages are equal when their what, fields, values and
	// specifier state are; delivery state is not compared.
	bool HasSameData(const BMessage& other) const;

private:
	friend struct BPrivate::MessageAccess;

	// The type is incomplete here, so the body's layout can change without altering the size of
	// BMessage or recompiling the code that uses it.
	BPrivate::MessageBody* fBody;

private:
	// Room for the virtual methods a later minor version adds.
	virtual void _ReservedMessage1();
	virtual void _ReservedMessage2();
	virtual void _ReservedMessage3();
};

// Upper bounds of the flattened form: what Unflatten refuses.
#define B_MESSAGE_MAX_FLATTENED_SIZE (64 * 1024 * 1024)
#define B_MESSAGE_MAX_NESTING 64
// What one message may hold and cost once unflattened: fields in one message
// (nested ones each count their own), and memory for the whole, estimated
// before anything is allocated; the reference's "The flattened form of a
// BMessage" says how.
#define B_MESSAGE_MAX_FIELDS 65536
// Comes to 134217728 bytes, or 128 MiB. The product is computed in int, so raising the flattened
// size to 1 GiB would overflow it.
#define B_MESSAGE_MAX_UNFLATTENED_COST (2 * B_MESSAGE_MAX_FLATTENED_SIZE)
