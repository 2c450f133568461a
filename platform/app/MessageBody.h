#pragma once

#include <Message.h>
#include <Point.h>

#include "app/MessagePrivate.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace BPrivate {

// The field that holds the specifier stack.
extern const char* const kSpecifiersField;

// One named field: values of one type, kept back to back in one buffer, so
// that a value costs its bytes and, unless the field is of fixed size, one
// offset. A value's bytes stay put until its field changes, which is what
// FindData promises.
struct MessageField {
	std::string name;
	type_code type = 0;
	bool fixedSize = false;
	size_t itemSize = 0;
	int32 count = 0;
	std::string data;
	// Fields of any size: where each value starts in data.
	std::vector<size_t> offsets;
	// The bytes of all values together, to size the flattened form quickly.
	size_t dataBytes = 0;
	// Message fields: how deep the nesting below each value goes.
	std::vector<uint8> depths;

	const char* ItemData(int32 index, size_t* size) const;
	size_t FlattenedSize() const;
	uint8 MaxDepth() const;
	// What it costs in memory beside its values' bytes, as Unflatten counts
	// it before it allocates.
	size_t Cost() const;
	// What each value costs in memory beside its bytes.
	static size_t ItemCost(type_code type, bool fixedSize);
};

// What a field costs in memory beside its name and values: the field, its
// place in the message's list and in its index by name.
constexpr size_t kFieldCost = sizeof(MessageField) + 96;

struct MessageBody {
	MessageBody();
	MessageBody(const MessageBody& other);
	MessageBody& operator=(const MessageBody&) = delete;

	MessageField* FindField(const char* name) const;
	status_t FindItem(const char* name, type_code type, int32 index, const char** data, size_t* size) const;

	// The depth is how deep messages nest below the value (0 for anything
	// but a message); the value has been checked by the caller.
	status_t AddItem(
		const char* name, type_code type, const void* data, size_t size, bool fixedSize, int32 countHint, uint8 depth);
	status_t ReplaceItem(const char* name, type_code type, int32 index, const void* data, size_t size, uint8 depth);
	status_t RemoveItem(const char* name, int32 index);
	status_t RemoveField(const char* name);
	status_t RenameField(const char* oldName, const char* newName);
	void ClearFields();

	// Adds a complete field while unflattening; false for a repeated name.
	bool AdoptField(std::unique_ptr<MessageField> field);

	// How deep messages nest below this one (0 when it holds none).
	uint8 NestingDepth() const;

	// What unflattening the message costs, as Unflatten counts it: more
	// than B_MESSAGE_MAX_UNFLATTENED_COST is refused there.
	size_t UnflattenedCost() const;

	// The specifier at that index, unflattened once and kept until the
	// specifier field changes, so that pointers into it stay valid.
	const BMessage* CachedSpecifier(int32 index) const;

	ssize_t FlattenedSize() const;
	void FlattenTo(uint32 what, char* buffer, size_t size) const;

	std::string ToString(uint32 what, int32 indent) const;
	bool HasSameData(const MessageBody& other) const;

	std::vector<std::unique_ptr<MessageField>> fields;
	std::unordered_map<std::string_view, MessageField*> nameIndex;
	// The fields' Cost(), all together.
	size_t fieldsCost = 0;
	int32 currentSpecifier;

	bool delivered;
	bool isReply;
	bool dropped;
	BPoint dropPoint;
	BPoint dropOffset;
	int32 target;
	std::shared_ptr<ReplyPath> replyPath;

	mutable std::vector<std::unique_ptr<BMessage>> specifierCache;

private:
	// Whether the message, more bytes larger, would cost more to unflatten
	// than Unflatten takes; cheap unless its values alone come near.
	bool _CostsTooMuch(size_t more) const;
	void _FieldChanged(const MessageField* field);
	void _SpecifiersChanged();
	void _Erase(MessageField* field);
};

// Checks one value of a type whose form the message knows: the size of the
// standard fixed-size types, the terminating NUL of a string, the whole of a
// nested message. B_BAD_DATA when it does not hold.
status_t validate_message_item(type_code type, const char* data, size_t size, int32 holderLevel, uint8* depth);

// The fixed size of a standard type, 0 for a type of any size.
size_t standard_type_size(type_code type);

// Parses a flattened message of at most size bytes at nesting level level.
// With a body it fills it; without one it only checks. The message's own
// length is returned in used, its nesting depth in depth.
status_t parse_flattened_message(
	const char* data, size_t size, int32 level, uint32* what, MessageBody* body, size_t* used, uint8* depth);

// Checks a header and returns the length it claims.
status_t flattened_message_size(const char* data, size_t size, size_t* total);

// The length of a flattened message's header, enough to learn its size.
extern const size_t kFlattenedHeaderSize;

} // namespace BPrivate
