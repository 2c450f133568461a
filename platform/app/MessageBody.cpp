/*
 * Stores a message's named fields in memory and keeps name lookup, cost accounting and specifier
 * state in step as they change. The fields vector owns the fields in the order added, and
 * nameIndex finds them by name. The values of a field lie end to end in one buffer, with offsets
 * marking their starts when sizes vary. Editing methods look the field up, change its buffer and
 * adjust fieldsCost where its name or value count changes. An edit to the specifiers field also
 * empties specifierCache and clamps currentSpecifier, so cached messages and indexes do not
 * outlive the values behind them.
 */
#include "app/MessageBody.h"

#include <Entry.h>
#include <TypeConstants.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace BPrivate {

const char* const kSpecifiersField = "specifiers";

namespace {

// Names are written with a 16-bit length.
const size_t kMaxNameLength = UINT16_MAX;
// A value the flattened form could not hold is refused when added.
const size_t kMaxItemSize = B_MESSAGE_MAX_FLATTENED_SIZE;
// How many bytes of an unknown type ToString shows.
const size_t kDumpedBytes = 16;

bool is_specifier_field(std::string_view name)
{
	return name == kSpecifiersField;
}

// Shows a code as four quoted characters if all its bytes are printable ASCII, else as hex:
// 0x41424344 gives 'ABCD', 1 gives 0x00000001. The high byte comes first on any byte order because
// the bytes are taken by shifting.
std::string format_code(uint32 code)
{
	char text[16];
	char bytes[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
	bool printable = true;
	for (char byte : bytes) {
		// Bytes from 0x80 up fail whether char is signed or not: they are negative and below 0x20,
		// or above 0x7e.
		if (byte < 0x20 || byte > 0x7e)
			printable = false;
	}
	if (printable)
		snprintf(text, sizeof(text), "'%c%c%c%c'", bytes[0], bytes[1], bytes[2], bytes[3]);
	else
		snprintf(text, sizeof(text), "0x%08" PRIx32, code);
	return text;
}

// Returns NULL for a type without a name here, and ToString then shows the type through
// format_code. That includes B_OFF_T_TYPE and B_TIME_TYPE, whose values append_value still prints
// as numbers.
const char* type_name(type_code type)
{
	switch (type) {
		case B_BOOL_TYPE:
			return "bool";
		case B_INT8_TYPE:
			return "int8";
		case B_UINT8_TYPE:
			return "uint8";
		case B_CHAR_TYPE:
			return "char";
		case B_INT16_TYPE:
			return "int16";
		case B_UINT16_TYPE:
			return "uint16";
		case B_INT32_TYPE:
			return "int32";
		case B_UINT32_TYPE:
			return "uint32";
		case B_INT64_TYPE:
			return "int64";
		case B_UINT64_TYPE:
			return "uint64";
		case B_FLOAT_TYPE:
			return "float";
		case B_DOUBLE_TYPE:
			return "double";
		case B_STRING_TYPE:
			return "string";
		case B_POINT_TYPE:
			return "point";
		case B_RECT_TYPE:
			return "rect";
		case B_MESSAGE_TYPE:
			return "message";
		case B_MESSENGER_TYPE:
			return "messenger";
		case B_REF_TYPE:
			return "ref";
		case B_POINTER_TYPE:
			return "pointer";
		default:
			return NULL;
	}
}

// Writes the text in quotes up to its terminating NUL, so the text must have one. Quotes and
// backslashes get a backslash, and control characters become hex, so a newline shows as \x0a and
// cannot break the line layout of ToString.
void append_quoted(std::string* out, const char* text)
{
	out->push_back('"');
	for (const char* c = text; *c != '\0'; c++) {
		// Unsigned, so that bytes from 0x80 up are not taken for control characters; UTF-8 text
		// passes through unchanged.
		unsigned char byte = *c;
		if (byte == '"' || byte == '\\') {
			out->push_back('\\');
			out->push_back(*c);
		} else if (byte < 0x20 || byte == 0x7f) {
			char escaped[8];
			snprintf(escaped, sizeof(escaped), "\\x%02x", byte);
			out->append(escaped);
		} else {
			out->push_back(*c);
		}
	}
	out->push_back('"');
}

// Copies the bytes out instead of casting the pointer, since a value in a packed buffer need not
// be aligned for T.
template <typename T>
T read_value(const char* data)
{
	T value;
	memcpy(&value, data, sizeof(T));
	return value;
}

// Appends one value as text. Cases that fill the text buffer break out to the shared append at the
// end; those that write to out themselves return, or stale buffer contents would follow. The
// indent is used for nested messages only.
void append_value(std::string* out, const MessageField& field, const char* data, size_t size, int32 indent)
{
	char text[128];
	text[0] = '\0';
	switch (field.type) {
		case B_BOOL_TYPE:
			snprintf(text, sizeof(text), "%s", data[0] != 0 ? "true" : "false");
			break;
		case B_INT8_TYPE:
			snprintf(text, sizeof(text), "%d", int(read_value<int8>(data)));
			break;
		case B_UINT8_TYPE:
			snprintf(text, sizeof(text), "%u", unsigned(read_value<uint8>(data)));
			break;
		case B_CHAR_TYPE: {
			// A zero character makes an empty string here and shows as "".
			char character[2] = {data[0], '\0'};
			append_quoted(out, character);
			return;
		}
		case B_INT16_TYPE:
			snprintf(text, sizeof(text), "%d", int(read_value<int16>(data)));
			break;
		case B_UINT16_TYPE:
			snprintf(text, sizeof(text), "%u", unsigned(read_value<uint16>(data)));
			break;
		case B_INT32_TYPE:
			snprintf(text, sizeof(text), "%" PRId32, read_value<int32>(data));
			break;
		case B_UINT32_TYPE:
			snprintf(text, sizeof(text), "%" PRIu32, read_value<uint32>(data));
			break;
		case B_INT64_TYPE:
		case B_OFF_T_TYPE:
		case B_TIME_TYPE:
			snprintf(text, sizeof(text), "%" PRId64, read_value<int64>(data));
			break;
		case B_UINT64_TYPE:
			snprintf(text, sizeof(text), "%" PRIu64, read_value<uint64>(data));
			break;
		case B_FLOAT_TYPE:
			snprintf(text, sizeof(text), "%g", double(read_value<float>(data)));
			break;
		case B_DOUBLE_TYPE:
			snprintf(text, sizeof(text), "%g", read_value<double>(data));
			break;
		case B_STRING_TYPE:
			append_quoted(out, data);
			return;
		case B_POINT_TYPE: {
			BPoint point = read_value<BPoint>(data);
			snprintf(text, sizeof(text), "BPoint(%g, %g)", double(point.x), double(point.y));
			break;
		}
		case B_RECT_TYPE: {
			BRect rect = read_value<BRect>(data);
			snprintf(text, sizeof(text), "BRect(%g, %g, %g, %g)", double(rect.left), double(rect.top),
				double(rect.right), double(rect.bottom));
			break;
		}
		case B_MESSENGER_TYPE: {
			int32 address[3];
			memcpy(address, data, sizeof(address));
			snprintf(text, sizeof(text), "BMessenger(team %" PRId32 ", looper %" PRId32 ", handler %" PRId32 ")",
				address[0], address[1], address[2]);
			break;
		}
		case B_POINTER_TYPE:
			snprintf(text, sizeof(text), "%p", read_value<void*>(data));
			break;
		case B_MESSAGE_TYPE: {
			BMessage message;
			if (message.Unflatten(data, ssize_t(size)) != B_OK) {
				out->append("<unreadable message>");
				return;
			}
			// The nested text is indented to the level of the value.
			std::string nested = message.ToString();
			std::string tabs(indent, '\t');
			for (char c : nested) {
				out->push_back(c);
				if (c == '\n')
					out->append(tabs);
			}
			return;
		}
		case B_REF_TYPE: {
			entry_ref ref;
			if (unflatten_ref(&ref, data, ssize_t(size)) != B_OK) {
				out->append("<unreadable ref>");
				return;
			}
			out->append("entry_ref(");
			append_quoted(out, ref_path(ref).c_str());
			out->append(")");
			return;
		}
		// An unknown type shows its size and first bytes in hex. A value of 20 bytes gives "20
		// bytes", 16 hex pairs and " ...".
		default: {
			snprintf(text, sizeof(text), "%zu bytes", size);
			out->append(text);
			for (size_t i = 0; i < size && i < kDumpedBytes; i++) {
				snprintf(text, sizeof(text), " %02x", unsigned(uint8(data[i])));
				out->append(text);
			}
			if (size > kDumpedBytes)
				out->append(" ...");
			return;
		}
	}
	out->append(text);
}

// Nested messages are unflattened and compared as messages, not as bytes. One that cannot be
// unflattened equals nothing, not even an identical copy. Other types must match bit for bit, so
// the floats 0.0 and -0.0 differ.
bool same_item(type_code type, const char* a, size_t aSize, const char* b, size_t bSize)
{
	if (type == B_MESSAGE_TYPE) {
		BMessage first;
		BMessage second;
		return first.Unflatten(a, ssize_t(aSize)) == B_OK && second.Unflatten(b, ssize_t(bSize)) == B_OK &&
			first.HasSameData(second);
	}
	return aSize == bSize && (aSize == 0 || memcmp(a, b, aSize) == 0);
}

} // namespace

// Does not check the index; callers compare it with count first. The pointer leads into the
// field's own buffer and must not be used after the field is changed or erased.
const char* MessageField::ItemData(int32 index, size_t* size) const
{
	if (fixedSize) {
		*size = itemSize;
		return data.data() + size_t(index) * itemSize;
	}
	// A value ends where the next one starts, and the last ends with the buffer. With offsets {0,
	// 3, 7} and 12 bytes of data, value 1 is bytes 3 to 6 and value 2 is bytes 7 to 11.
	size_t start = offsets[index];
	size_t end = size_t(index) + 1 < offsets.size() ? offsets[index + 1] : data.size();
	*size = end - start;
	return data.data() + start;
}

uint8 MessageField::MaxDepth() const
{
	uint8 depth = 0;
	for (uint8 itemDepth : depths)
		depth = std::max(depth, itemDepth);
	return depth;
}

MessageBody::MessageBody()
	: currentSpecifier(-1), delivered(false), isReply(false), dropped(false), target(B_NULL_TOKEN)
{}

// Copies the fields deeply. The specifier cache is not copied; it starts empty and CachedSpecifier
// refills it on demand.
MessageBody::MessageBody(const MessageBody& other)
	: currentSpecifier(other.currentSpecifier),
	  delivered(other.delivered),
	  isReply(other.isReply),
	  dropped(other.dropped),
	  dropPoint(other.dropPoint),
	  dropOffset(other.dropOffset),
	  target(other.target),
	  replyPath(other.replyPath)
{
	fieldsCost = other.fieldsCost;
	fields.reserve(other.fields.size());
	nameIndex.reserve(other.fields.size());
	for (const auto& field : other.fields) {
		auto copy = std::make_unique<MessageField>(*field);
		// The index must refer to the copied field and its name, not to those of the other body,
		// which may be destroyed first.
		nameIndex.emplace(copy->name, copy.get());
		fields.push_back(std::move(copy));
	}
}

MessageField* MessageBody::FindField(const char* name) const
{
	if (name == NULL)
		return NULL;
	auto found = nameIndex.find(std::string_view(name));
	return found != nameIndex.end() ? found->second : NULL;
}

// B_ANY_TYPE matches a field of any type. On success data points into the field, not to a copy; on
// failure data and size are left unset.
status_t MessageBody::FindItem(const char* name, type_code type, int32 index, const char** data, size_t* size) const
{
	if (name == NULL)
		return B_BAD_VALUE;
	MessageField* field = FindField(name);
	if (field == NULL)
		return B_NAME_NOT_FOUND;
	if (type != B_ANY_TYPE && field->type != type)
		return B_BAD_TYPE;
	if (index < 0 || index >= field->count)
		return B_BAD_INDEX;
	*data = field->ItemData(index, size);
	return B_OK;
}

// Appends a value, creating the field if the name is new. The first value settles type, fixedSize
// and itemSize; later ones must agree in type and, for a fixed size, in length, while their
// fixedSize and countHint arguments are ignored. The depth is kept for messages only.
status_t MessageBody::AddItem(
	const char* name, type_code type, const void* data, size_t size, bool fixedSize, int32 countHint, uint8 depth)
{
	if (name == NULL || type == B_ANY_TYPE || (data == NULL && size > 0) || size > kMaxItemSize)
		return B_BAD_VALUE;

	MessageField* field = FindField(name);
	std::unique_ptr<MessageField> newField;
	if (field != NULL) {
		if (field->type != type)
			return B_BAD_TYPE;
		if (field->fixedSize && size != field->itemSize)
			return B_BAD_VALUE;
		if (field->count == INT32_MAX)
			return B_NO_MEMORY;
	} else {
		size_t nameLength = strlen(name);
		if (nameLength > kMaxNameLength || (fixedSize && size == 0))
			return B_BAD_VALUE;
		// A field more than Unflatten takes would make a message that
		// flattens and is refused where it goes.
		if (fields.size() >= B_MESSAGE_MAX_FIELDS)
			return B_NO_MEMORY;
		// The new field stays outside fields and nameIndex until its first value is in, so no
		// empty field becomes visible.
		newField = std::make_unique<MessageField>();
		field = newField.get();
		field->name.assign(name, nameLength);
		field->type = type;
		field->fixedSize = fixedSize;
		field->itemSize = fixedSize ? size : 0;
		// The count is a hint only; a large one must not cost much.
		if (countHint > 1) {
			// At most 1024 values and 64 KiB are reserved: a hint of 5000 values of 100 bytes is
			// cut to 1024, then from 102400 to 65536 bytes.
			size_t hint = std::min<size_t>(countHint, 1024);
			field->data.reserve(std::min<size_t>(hint * size, 64 * 1024));
			if (!fixedSize)
				field->offsets.reserve(hint);
		}
	}

	// A new field counts from 0, so that its fixed cost and name are added along with the first
	// value.
	size_t costBefore = newField ? 0 : field->Cost();
	// The start of the value is the buffer's size before the append, so this must come first.
	if (!field->fixedSize)
		field->offsets.push_back(field->data.size());
	field->data.append(static_cast<const char*>(data), size);
	if (type == B_MESSAGE_TYPE)
		field->depths.push_back(depth);
	field->count++;
	field->dataBytes += size;
	fieldsCost += field->Cost() - costBefore;

	if (newField) {
		// The field must be registered before the cost check below, because undoing the addition
		// goes through RemoveItem, which finds it by name. The raw pointer stays valid when
		// ownership moves into fields.
		nameIndex.emplace(field->name, field);
		fields.push_back(std::move(newField));
	}
	// Millions of tiny values cost more to unflatten than Unflatten takes,
	// though they flatten: such a value is refused here. Only a message
	// whose values alone cost that much is sized for it.
	if (_CostsTooMuch(0)) {
		// The name passed is a copy, so it outlives the field, which is erased if the refused
		// value was its only one.
		RemoveItem(std::string(field->name).c_str(), field->count - 1);
		return B_NO_MEMORY;
	}
	_FieldChanged(field);
	return B_OK;
}

// Overwrites one value in place. The type must match exactly; B_ANY_TYPE is no wildcard here as it
// is in FindItem. Because count and name stay the same, fieldsCost needs no change.
status_t MessageBody::ReplaceItem(
	const char* name, type_code type, int32 index, const void* data, size_t size, uint8 depth)
{
	if (name == NULL || (data == NULL && size > 0) || size > kMaxItemSize)
		return B_BAD_VALUE;
	MessageField* field = FindField(name);
	if (field == NULL)
		return B_NAME_NOT_FOUND;
	if (field->type != type)
		return B_BAD_TYPE;
	if (index < 0 || index >= field->count)
		return B_BAD_INDEX;

	if (field->fixedSize) {
		if (size != field->itemSize)
			return B_BAD_VALUE;
		memcpy(&field->data[size_t(index) * size], data, size);
	} else {
		size_t oldSize;
		field->ItemData(index, &oldSize);
		// Only growth can pass the limit. The check comes before any change, so a refusal leaves
		// the old value intact.
		if (size > oldSize && _CostsTooMuch(size - oldSize))
			return B_NO_MEMORY;
		field->data.replace(field->offsets[index], oldSize, static_cast<const char*>(data), size);
		// Later values move by the difference in size: replacing value 1 of 4 bytes by 6 turns
		// offsets {0, 3, 7} into {0, 3, 9}. Subtracting first cannot wrap, as later offsets are at
		// least oldSize.
		for (size_t i = size_t(index) + 1; i < field->offsets.size(); i++)
			field->offsets[i] = field->offsets[i] - oldSize + size;
		field->dataBytes = field->dataBytes - oldSize + size;
	}
	if (type == B_MESSAGE_TYPE)
		field->depths[index] = depth;
	_FieldChanged(field);
	return B_OK;
}

status_t MessageBody::RemoveItem(const char* name, int32 index)
{
	if (name == NULL)
		return B_BAD_VALUE;
	MessageField* field = FindField(name);
	if (field == NULL)
		return B_NAME_NOT_FOUND;
	if (index < 0 || index >= field->count)
		return B_BAD_INDEX;

	// Removing the last value removes the field, so a field is not left with a count of 0. Whether
	// it held specifiers must be noted first, because _Erase frees the field and its name.
	if (field->count == 1) {
		bool specifiers = is_specifier_field(field->name);
		_Erase(field);
		if (specifiers)
			_SpecifiersChanged();
		return B_OK;
	}

	size_t costBefore = field->Cost();
	size_t size;
	const char* at = field->ItemData(index, &size);
	field->data.erase(size_t(at - field->data.data()), size);
	if (!field->fixedSize) {
		// Drops the value's own offset, then moves the later ones down. Removing value 1 of 4
		// bytes from {0, 3, 7} leaves {0, 7}, then {0, 3}.
		field->offsets.erase(field->offsets.begin() + index);
		for (size_t i = size_t(index); i < field->offsets.size(); i++)
			field->offsets[i] -= size;
	}
	// Only message fields have depths, one for each value, so they must shrink together with the
	// values.
	if (!field->depths.empty())
		field->depths.erase(field->depths.begin() + index);
	field->count--;
	field->dataBytes -= size;
	fieldsCost -= costBefore - field->Cost();
	_FieldChanged(field);
	return B_OK;
}

status_t MessageBody::RemoveField(const char* name)
{
	if (name == NULL)
		return B_BAD_VALUE;
	MessageField* field = FindField(name);
	if (field == NULL)
		return B_NAME_NOT_FOUND;
	bool specifiers = is_specifier_field(field->name);
	_Erase(field);
	if (specifiers)
		_SpecifiersChanged();
	return B_OK;
}

// Keeps the field's values and its place in the order. Renaming a field to its own name succeeds
// without change, but a missing field is reported first.
status_t MessageBody::RenameField(const char* oldName, const char* newName)
{
	if (oldName == NULL || newName == NULL)
		return B_BAD_VALUE;
	MessageField* field = FindField(oldName);
	if (field == NULL)
		return B_NAME_NOT_FOUND;
	if (strcmp(oldName, newName) == 0)
		return B_OK;
	if (FindField(newName) != NULL)
		return B_NAME_IN_USE;
	size_t length = strlen(newName);
	if (length > kMaxNameLength)
		return B_BAD_VALUE;

	// Worked out before the name changes, since both losing and gaining the specifiers name make
	// the cached state stale.
	bool specifiers = is_specifier_field(field->name) || is_specifier_field(newName);
	// The entry is looked up by the old name, so it has to go before the name is overwritten.
	nameIndex.erase(std::string_view(field->name));
	fieldsCost = fieldsCost - field->name.size() + length;
	field->name.assign(newName, length);
	nameIndex.emplace(field->name, field);
	if (specifiers)
		_SpecifiersChanged();
	return B_OK;
}

// Resets the fields and specifier state only; the delivery, reply and drop members keep their
// values.
void MessageBody::ClearFields()
{
	nameIndex.clear();
	fields.clear();
	fieldsCost = 0;
	currentSpecifier = -1;
	specifierCache.clear();
}

// Takes over a field that is already filled. If the name exists it returns false and the passed
// field is destroyed. The limits kept by AddItem are not applied, and the specifier state is not
// refreshed.
bool MessageBody::AdoptField(std::unique_ptr<MessageField> field)
{
	if (!nameIndex.emplace(field->name, field.get()).second)
		return false;
	fieldsCost += field->Cost();
	fields.push_back(std::move(field));
	return true;
}

// Tells whether the message, grown by the given number of bytes, would exceed the unflattened
// limit.
bool MessageBody::_CostsTooMuch(size_t more) const
{
	// Assumes the largest flattened size first. If even that fits, the actual size need not be
	// worked out, which spares most additions a call to FlattenedSize.
	if (fieldsCost + sizeof(MessageBody) + B_MESSAGE_MAX_FLATTENED_SIZE <= B_MESSAGE_MAX_UNFLATTENED_COST)
		return false;
	return UnflattenedCost() + more > B_MESSAGE_MAX_UNFLATTENED_COST;
}

size_t MessageBody::UnflattenedCost() const
{
	return size_t(FlattenedSize()) + sizeof(MessageBody) + fieldsCost;
}

// Counts the bookkeeping but not the bytes of the values. A "specifiers" field of 3 messages of
// varying size costs, with an 8-byte size_t, kFieldCost + 10 + 3 * (8 + 1). Changes to count or
// name must be carried over to fieldsCost.
size_t MessageField::Cost() const
{
	return kFieldCost + name.size() + size_t(count) * ItemCost(type, fixedSize);
}

size_t MessageField::ItemCost(type_code type, bool fixedSize)
{
	// One offset for a value of varying size and one depth byte for a message, matching what
	// AddItem pushes.
	return (fixedSize ? 0 : sizeof(size_t)) + (type == B_MESSAGE_TYPE ? 1 : 0);
}

// Uses the depths recorded when the values were added, so no nested message has to be unflattened.
// Without message fields the result is 0.
uint8 MessageBody::NestingDepth() const
{
	uint8 depth = 0;
	for (const auto& field : fields) {
		if (field->type == B_MESSAGE_TYPE)
			depth = std::max(depth, field->MaxDepth());
	}
	return depth;
}

// Unflattens a specifier on first use and keeps it, filling the cache although the method is
// const. The body owns the result, which is valid until the specifiers field changes or the fields
// are cleared. A failure is not remembered, so the next call tries again.
const BMessage* MessageBody::CachedSpecifier(int32 index) const
{
	MessageField* field = FindField(kSpecifiersField);
	if (field == NULL || field->type != B_MESSAGE_TYPE || index < 0 || index >= field->count)
		return NULL;
	if (specifierCache.size() < size_t(field->count))
		specifierCache.resize(field->count);
	if (!specifierCache[index]) {
		auto specifier = std::make_unique<BMessage>();
		size_t size;
		const char* data = field->ItemData(index, &size);
		if (specifier->Unflatten(data, ssize_t(size)) != B_OK)
			return NULL;
		specifierCache[index] = std::move(specifier);
	}
	return specifierCache[index].get();
}

// Writes one line for each value, such as "count" int32 = 5, and adds an index like [0] only if
// the field has several. The first line is not indented, as it continues the caller's line, and no
// newline follows the closing brace.
std::string MessageBody::ToString(uint32 what, int32 indent) const
{
	// Appended piece by piece: g++ 12 warns wrongly about chains of
	// string additions at -O3.
	std::string out = "BMessage(";
	out.append(format_code(what)).append(") {\n");
	std::string tabs(indent + 1, '\t');
	if (currentSpecifier >= 0)
		out.append(tabs).append("current specifier = ").append(std::to_string(currentSpecifier)).append("\n");
	for (const auto& field : fields) {
		const char* typeName = type_name(field->type);
		std::string type = typeName != NULL ? typeName : format_code(field->type);
		for (int32 i = 0; i < field->count; i++) {
			out.append(tabs);
			append_quoted(&out, field->name.c_str());
			if (field->count > 1)
				out.append("[").append(std::to_string(i)).append("]");
			out.append(" ").append(type).append(" = ");
			size_t size;
			const char* data = field->ItemData(i, &size);
			append_value(&out, *field, data, size, indent + 1);
			out.append("\n");
		}
	}
	out.append(indent, '\t').append("}");
	return out;
}

// The order of fields does not matter, but the order of values within a field does. Names are
// unique, so equal field counts and a match for each field here rule out extra fields in the other
// body. Delivery and reply state are not compared.
bool MessageBody::HasSameData(const MessageBody& other) const
{
	if (fields.size() != other.fields.size() || currentSpecifier != other.currentSpecifier)
		return false;
	for (const auto& field : fields) {
		auto found = other.nameIndex.find(std::string_view(field->name));
		if (found == other.nameIndex.end())
			return false;
		const MessageField* otherField = found->second;
		if (otherField->type != field->type || otherField->count != field->count)
			return false;
		for (int32 i = 0; i < field->count; i++) {
			size_t size;
			size_t otherSize;
			const char* data = field->ItemData(i, &size);
			const char* otherData = otherField->ItemData(i, &otherSize);
			if (!same_item(field->type, data, size, otherData, otherSize))
				return false;
		}
	}
	return true;
}

void MessageBody::_FieldChanged(const MessageField* field)
{
	if (is_specifier_field(field->name))
		_SpecifiersChanged();
}

// Drops the whole cache, since a removal shifts the indexes of later specifiers. currentSpecifier
// is only ever lowered: with 2 specifiers left, 2 becomes 1, and with none or a field of another
// type it becomes -1.
void MessageBody::_SpecifiersChanged()
{
	specifierCache.clear();
	MessageField* field = FindField(kSpecifiersField);
	int32 count = field != NULL && field->type == B_MESSAGE_TYPE ? field->count : 0;
	if (currentSpecifier >= count)
		currentSpecifier = count - 1;
}

// Frees the field, so callers must not touch it afterwards. Its cost and name are needed for the
// first two steps, which therefore come before it leaves fields. The remaining fields keep their
// order.
void MessageBody::_Erase(MessageField* field)
{
	fieldsCost -= field->Cost();
	nameIndex.erase(std::string_view(field->name));
	auto position = std::find_if(fields.begin(), fields.end(),
		[field](const std::unique_ptr<MessageField>& candidate) { return candidate.get() == field; });
	if (position != fields.end())
		fields.erase(position);
}

} // namespace BPrivate
