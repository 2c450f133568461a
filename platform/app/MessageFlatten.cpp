// The flattened form of a message (see FlattenedMessage.md). Parsing treats
// its input as hostile: every length is checked against what is left before
// anything is allocated for it.

#include "app/MessageBody.h"

#include <Messenger.h>
#include <TypeConstants.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_set>

// Writer and Reader copy numbers with memcpy and swap no bytes, so on a big-endian host lengths
// and values would come out reversed.
static_assert(std::endian::native == std::endian::little, "the flattened form is written in host order");

namespace BPrivate {

namespace {

const char kMagic[4] = {'R', 'M', 'S', 'G'};
const uint16 kVersion = 1;

enum { kMessageIsReply = 0x1, kMessageWasDropped = 0x2, kKnownMessageFlags = kMessageIsReply | kMessageWasDropped };

enum { kFieldFixedSize = 0x1 };

// Magic (4), version (2), flags (2), then length, what, currentSpecifier and field count at 4
// each: 4 + 2 + 2 + 16 = 24. A change here goes together with FlattenTo and the reads in
// parse_flattened_message.
const size_t kHeaderSize = 24;
const size_t kDropSize = 16;
// Type (4), flags (1), a zero byte (1), name length (2) and count (4); the name follows it.
const size_t kFieldHeaderSize = 12;
const size_t kItemLengthSize = 4;
// The least a field can take: its header and one value of one byte, or of
// none with its length.
const size_t kMinFieldSize = kFieldHeaderSize + 4;

// Appends without checking for the buffer's end, so the buffer must have been sized with
// FlattenedSize() first.
class Writer {
public:
	explicit Writer(char* buffer) : fPosition(buffer) {}

	// The argument's type decides how many bytes go out, hence the casts in FlattenTo:
	// Put(uint8(0)) writes one byte where a plain 0 would write four.
	template <typename T>
	void Put(T value)
	{
		memcpy(fPosition, &value, sizeof(value));
		fPosition += sizeof(value);
	}

	void PutBytes(const void* data, size_t size)
	{
		if (size > 0)
			memcpy(fPosition, data, size);
		fPosition += size;
	}

	char* Position() const { return fPosition; }

private:
	char* fPosition;
};

// Walks a buffer it does not own; what GetBytes hands out points into that buffer and lives only
// as long. A failed read moves nothing.
class Reader {
public:
	Reader(const char* data, size_t size) : fData(data), fSize(size), fPosition(0) {}

	template <typename T>
	bool Get(T* value)
	{
		if (Remaining() < sizeof(T))
			return false;
		memcpy(value, fData + fPosition, sizeof(T));
		fPosition += sizeof(T);
		return true;
	}

	bool GetBytes(size_t size, const char** bytes)
	{
		// Compared with what is left, not as position plus size, since that sum could wrap for a
		// huge size. So fPosition never passes fSize.
		if (Remaining() < size)
			return false;
		*bytes = fData + fPosition;
		fPosition += size;
		return true;
	}

	size_t Remaining() const { return fSize - fPosition; }

private:
	const char* fData;
	size_t fSize;
	size_t fPosition;
};

} // namespace

const size_t kFlattenedHeaderSize = kHeaderSize;

// Types without a case, B_STRING_TYPE and B_MESSAGE_TYPE among them, get 0, which the callers here
// take as no size to check.
size_t standard_type_size(type_code type)
{
	switch (type) {
		case B_BOOL_TYPE:
		case B_INT8_TYPE:
		case B_UINT8_TYPE:
		case B_CHAR_TYPE:
			return 1;
		case B_INT16_TYPE:
		case B_UINT16_TYPE:
			return 2;
		case B_INT32_TYPE:
		case B_UINT32_TYPE:
		case B_FLOAT_TYPE:
		case B_RGB_COLOR_TYPE:
			return 4;
		case B_INT64_TYPE:
		case B_UINT64_TYPE:
		case B_DOUBLE_TYPE:
		case B_OFF_T_TYPE:
		case B_TIME_TYPE:
		case B_POINT_TYPE:
		case B_PATTERN_TYPE:
			return 8;
		case B_SIZE_T_TYPE:
		case B_SSIZE_T_TYPE:
			return sizeof(size_t);
		case B_POINTER_TYPE:
			return sizeof(void*);
		case B_MESSENGER_TYPE:
			return 12;
		case B_RECT_TYPE:
			return 16;
		default:
			return 0;
	}
}

// Recurses with parse_flattened_message for a message value: holderLevel grows by one on the way
// down, until B_MESSAGE_MAX_NESTING stops it, and the depth by one on the way back. A message that
// holds none has depth 0, so as a value it counts 1.
status_t validate_message_item(type_code type, const char* data, size_t size, int32 holderLevel, uint8* depth)
{
	*depth = 0;
	size_t standardSize = standard_type_size(type);
	if (standardSize != 0 && size != standardSize)
		return B_BAD_DATA;

	if (type == B_STRING_TYPE) {
		// The size is tested first, as data[size - 1] on an empty value would read before its
		// start.
		if (size == 0 || data[size - 1] != '\0')
			return B_BAD_DATA;
	} else if (type == B_MESSAGE_TYPE) {
		uint32 what;
		size_t used;
		uint8 nestedDepth;
		status_t status = parse_flattened_message(data, size, holderLevel + 1, &what, NULL, &used, &nestedDepth);
		// Lack of memory is passed on; other failures, B_NOT_A_MESSAGE included, become bad data,
		// since the outer message is one.
		if (status != B_OK)
			return status == B_NO_MEMORY ? status : B_BAD_DATA;
		// A message value is exactly one message, nothing after it.
		if (used != size)
			return B_BAD_DATA;
		*depth = nestedDepth + 1;
	}
	return B_OK;
}

// The total may be larger than size; parse_flattened_message compares the two itself. Input
// without the magic or of another version is B_NOT_A_MESSAGE, a header cut short or a length out
// of range B_BAD_DATA.
status_t flattened_message_size(const char* data, size_t size, size_t* total)
{
	if (size < sizeof(kMagic) || memcmp(data, kMagic, sizeof(kMagic)) != 0)
		return B_NOT_A_MESSAGE;
	if (size < kHeaderSize)
		return B_BAD_DATA;

	Reader reader(data + sizeof(kMagic), kHeaderSize - sizeof(kMagic));
	uint16 version = 0;
	uint16 flags = 0;
	uint32 length = 0;
	reader.Get(&version);
	reader.Get(&flags);
	reader.Get(&length);
	if (version != kVersion)
		return B_NOT_A_MESSAGE;
	if (length < kHeaderSize || length > B_MESSAGE_MAX_FLATTENED_SIZE)
		return B_BAD_DATA;
	*total = length;
	return B_OK;
}

// Reads header, drop points and fields in the order FlattenTo writes them. The results are set
// only on success, but a body may already hold fields when a later one fails, so it must then be
// discarded. Bytes past the message's own length are ignored.
status_t parse_flattened_message(
	const char* data, size_t size, int32 level, uint32* _what, MessageBody* body, size_t* used, uint8* depth)
{
	if (level > B_MESSAGE_MAX_NESTING)
		return B_BAD_DATA;

	size_t total;
	status_t status = flattened_message_size(data, size, &total);
	if (status != B_OK)
		return status;
	if (total > size)
		return B_BAD_DATA;

	// The header's size was checked above, so these reads succeed.
	Reader reader(data, total);
	const char* magic = NULL;
	uint16 version = 0;
	uint16 flags = 0;
	uint32 length = 0;
	uint32 what = 0;
	int32 currentSpecifier = 0;
	uint32 fieldCount = 0;
	reader.GetBytes(sizeof(kMagic), &magic);
	reader.Get(&version);
	reader.Get(&flags);
	reader.Get(&length);
	reader.Get(&what);
	reader.Get(&currentSpecifier);
	reader.Get(&fieldCount);

	if ((flags & ~kKnownMessageFlags) != 0)
		return B_BAD_DATA;
	float drop[4] = {0, 0, 0, 0};
	if ((flags & kMessageWasDropped) != 0) {
		for (float& coordinate : drop) {
			if (!reader.Get(&coordinate))
				return B_BAD_DATA;
		}
	}
	// Divided, not multiplied, so a large count cannot overflow: with 40 bytes left at most 40 /
	// 16 = 2 fields fit. This also bounds the reserve calls below.
	if (fieldCount > reader.Remaining() / kMinFieldSize || fieldCount > B_MESSAGE_MAX_FIELDS)
		return B_BAD_DATA;
	// The values' bytes cost at most the message's length; what each field
	// and value costs beyond them is added up before it is spent, so a
	// message of many tiny values is refused before it takes much memory.
	size_t cost = total + sizeof(MessageBody) + size_t(fieldCount) * kFieldCost;
	if (body != NULL && cost > B_MESSAGE_MAX_UNFLATTENED_COST)
		return B_NO_MEMORY;

	// Without a body the names still must be unique, or a message that
	// passed the check could fail to unflatten later.
	std::unordered_set<std::string_view> names;
	if (body != NULL) {
		body->fields.reserve(fieldCount);
		body->nameIndex.reserve(fieldCount);
	} else {
		names.reserve(fieldCount);
	}

	uint8 maxDepth = 0;
	int32 specifierCount = 0;
	for (uint32 i = 0; i < fieldCount; i++) {
		type_code type = 0;
		uint8 fieldFlags = 0;
		uint8 reserved = 0;
		uint16 nameLength = 0;
		uint32 count = 0;
		const char* name = NULL;
		if (!reader.Get(&type) || !reader.Get(&fieldFlags) || !reader.Get(&reserved) || !reader.Get(&nameLength) ||
			!reader.Get(&count) || !reader.GetBytes(nameLength, &name)) {
			return B_BAD_DATA;
		}
		// B_ANY_TYPE only matches types; no field can be added with it.
		if ((fieldFlags & ~kFieldFixedSize) != 0 || reserved != 0 || count == 0 || count > INT32_MAX ||
			type == B_ANY_TYPE) {
			return B_BAD_DATA;
		}
		// FindField takes a C string, so a name with a NUL inside could not be looked up whole.
		if (memchr(name, '\0', nameLength) != NULL)
			return B_BAD_DATA;
		std::string_view nameView(name, nameLength);
		// The set's views point into data, so no name is copied. With a body, AdoptField finds the
		// repeated name instead.
		if (body == NULL && !names.insert(nameView).second)
			return B_BAD_DATA;

		bool fixedSize = (fieldFlags & kFieldFixedSize) != 0;
		std::unique_ptr<MessageField> field;
		// A count the bytes left cannot hold is refused below as bad data.
		if (body != NULL && count <= reader.Remaining() / (fixedSize ? 1 : kItemLengthSize)) {
			cost += nameLength + size_t(count) * MessageField::ItemCost(type, fixedSize);
			if (cost > B_MESSAGE_MAX_UNFLATTENED_COST)
				return B_NO_MEMORY;
		}
		if (body != NULL) {
			field = std::make_unique<MessageField>();
			field->name.assign(name, nameLength);
			field->type = type;
			field->fixedSize = fixedSize;
			field->count = int32(count);
		}

		uint8 fieldDepth = 0;
		if (fixedSize) {
			uint32 itemSize;
			// The zero test must come before the division. With 20 bytes left and items of 8, 20 /
			// 8 = 2, so a count of 3 is refused; past this test the GetBytes below cannot fail.
			if (!reader.Get(&itemSize) || itemSize == 0 || count > reader.Remaining() / itemSize)
				return B_BAD_DATA;
			size_t standardSize = standard_type_size(type);
			if (standardSize != 0 && itemSize != standardSize)
				return B_BAD_DATA;
			const char* bytes = NULL;
			reader.GetBytes(size_t(count) * itemSize, &bytes);
			// For other types the item size was all there was to check; these need a look at each
			// value.
			if (type == B_STRING_TYPE || type == B_MESSAGE_TYPE) {
				for (uint32 item = 0; item < count; item++) {
					uint8 itemDepth;
					status = validate_message_item(type, bytes + size_t(item) * itemSize, itemSize, level, &itemDepth);
					if (status != B_OK)
						return status;
					fieldDepth = std::max(fieldDepth, itemDepth);
					if (field && type == B_MESSAGE_TYPE)
						field->depths.push_back(itemDepth);
				}
			}
			if (field) {
				field->itemSize = itemSize;
				field->data.assign(bytes, size_t(count) * itemSize);
				field->dataBytes = field->data.size();
			}
		} else {
			if (count > reader.Remaining() / kItemLengthSize)
				return B_BAD_DATA;
			// Checked first, then copied into one buffer of the right size.
			Reader values = reader;
			size_t valueBytes = 0;
			if (field && type == B_MESSAGE_TYPE)
				field->depths.reserve(count);
			for (uint32 item = 0; item < count; item++) {
				uint32 itemLength = 0;
				const char* bytes = NULL;
				if (!reader.Get(&itemLength) || !reader.GetBytes(itemLength, &bytes))
					return B_BAD_DATA;
				uint8 itemDepth;
				status = validate_message_item(type, bytes, itemLength, level, &itemDepth);
				if (status != B_OK)
					return status;
				fieldDepth = std::max(fieldDepth, itemDepth);
				valueBytes += itemLength;
				if (field && type == B_MESSAGE_TYPE)
					field->depths.push_back(itemDepth);
			}
			if (field) {
				field->data.reserve(valueBytes);
				field->offsets.reserve(count);
				// Goes over the same bytes with the copied reader; the first pass has read them
				// all, so the results need no test. Each offset is taken before its append: values
				// of 3 and 5 bytes start at 0 and 3.
				for (uint32 item = 0; item < count; item++) {
					uint32 itemLength = 0;
					const char* bytes = NULL;
					values.Get(&itemLength);
					values.GetBytes(itemLength, &bytes);
					field->offsets.push_back(field->data.size());
					field->data.append(bytes, itemLength);
				}
				field->dataBytes = valueBytes;
			}
		}
		maxDepth = std::max(maxDepth, fieldDepth);

		// A field of this name but another type leaves the count at 0.
		if (nameView == kSpecifiersField && type == B_MESSAGE_TYPE)
			specifierCount = int32(count);
		if (field && !body->AdoptField(std::move(field)))
			return B_BAD_DATA;
	}

	if (reader.Remaining() != 0)
		return B_BAD_DATA;
	// With two specifiers -1, 0 and 1 pass; with none only -1 does.
	if (currentSpecifier < -1 || currentSpecifier >= specifierCount)
		return B_BAD_DATA;

	if (body != NULL) {
		body->currentSpecifier = currentSpecifier;
		body->isReply = (flags & kMessageIsReply) != 0;
		body->dropped = (flags & kMessageWasDropped) != 0;
		body->dropPoint = BPoint(drop[0], drop[1]);
		body->dropOffset = BPoint(drop[2], drop[3]);
	}
	*_what = what;
	*used = total;
	*depth = maxDepth;
	return B_OK;
}

// Must match what FlattenTo writes, byte for byte. Three int32 values in a fixed-size field named
// "id" take 12 + 2 + 12 + 4 = 30; in a field of any size each brings its own length, which makes
// 12 + 2 + 12 + 12 = 38.
size_t MessageField::FlattenedSize() const
{
	size_t size = kFieldHeaderSize + name.size() + dataBytes;
	if (fixedSize)
		size += sizeof(uint32);
	else
		size += size_t(count) * kItemLengthSize;
	return size;
}

ssize_t MessageBody::FlattenedSize() const
{
	size_t size = kHeaderSize + (dropped ? kDropSize : 0);
	for (const auto& field : fields)
		size += field->FlattenedSize();
	return ssize_t(size);
}

// The size goes into the header as the message's length, and parsing refuses a message whose
// fields end elsewhere, so it must be the FlattenedSize() of the unchanged body.
void MessageBody::FlattenTo(uint32 what, char* buffer, size_t size) const
{
	uint16 flags = (isReply ? kMessageIsReply : 0) | (dropped ? kMessageWasDropped : 0);

	Writer writer(buffer);
	writer.PutBytes(kMagic, sizeof(kMagic));
	writer.Put(kVersion);
	writer.Put(flags);
	writer.Put(uint32(size));
	writer.Put(what);
	writer.Put(currentSpecifier);
	writer.Put(uint32(fields.size()));
	if (dropped) {
		writer.Put(dropPoint.x);
		writer.Put(dropPoint.y);
		writer.Put(dropOffset.x);
		writer.Put(dropOffset.y);
	}

	for (const auto& field : fields) {
		writer.Put(field->type);
		writer.Put(uint8(field->fixedSize ? kFieldFixedSize : 0));
		writer.Put(uint8(0));
		writer.Put(uint16(field->name.size()));
		writer.Put(uint32(field->count));
		writer.PutBytes(field->name.data(), field->name.size());
		// Fixed-size values lie back to back in data, so one copy writes them all.
		if (field->fixedSize) {
			writer.Put(uint32(field->itemSize));
			writer.PutBytes(field->data.data(), field->data.size());
		} else {
			for (int32 item = 0; item < field->count; item++) {
				size_t itemSize;
				const char* bytes = field->ItemData(item, &itemSize);
				writer.Put(uint32(itemSize));
				writer.PutBytes(bytes, itemSize);
			}
		}
	}
}

} // namespace BPrivate
