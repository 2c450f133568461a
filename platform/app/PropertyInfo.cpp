/*
 * Holds the description of a scripting suite as two arrays, properties and values, each ended by
 * an entry without a name. It matches messages against the properties, prints both arrays and
 * turns them into bytes and back. FlattenedSize() and Flatten() go through the same serializer, so
 * the size and the bytes agree, and the read functions take the fields in the order it writes
 * them. Unflatten() builds new arrays and gives up the old ones only when everything was read. Two
 * flags decide what is freed: fFreeOnDelete covers the arrays alone, fOwnsStrings the arrays and
 * their strings.
 */
#include <PropertyInfo.h>

#include <AppDefs.h>
#include <Errors.h>
#include <Message.h>

#include "app/Scripting.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The flattened form: magic, version, the two counts, then each property and
// each value. Strings are a length (-1 for none) and their bytes; lists are
// a count byte and their codes. Everything is little-endian.
constexpr uint32 kMagic = 'pinf';
constexpr uint32 kVersion = 1;
// Goes out as 0xffffffff, which keeps a missing string apart from an empty one, whose length is 0.
constexpr int32 kNoString = -1;
// The capacities of the arrays in property_info. A full array has no closing 0 or nameless entry,
// so every walk over one has to stop at these bounds too.
constexpr int kListLength = 10;
constexpr int kCompoundCount = 3;
constexpr int kPairCount = 5;

class Writer {
public:
	void PutUInt32(uint32 value)
	{
		// Shifting makes the bytes the same on any host: 0x01020304 goes out as 04 03 02 01.
		for (int shift = 0; shift < 32; shift += 8)
			fBytes.push_back(char((value >> shift) & 0xff));
	}
	void PutUInt8(uint8 value) { fBytes.push_back(char(value)); }
	void PutString(const char* string)
	{
		if (string == NULL) {
			PutUInt32(uint32(kNoString));
			return;
		}
		size_t length = strlen(string);
		PutUInt32(uint32(length));
		fBytes.append(string, length);
	}
	// A list ends at its first 0, as the arrays do.
	void PutList(const uint32* list, int capacity)
	{
		int count = 0;
		while (count < capacity && list[count] != 0)
			count++;
		PutUInt8(uint8(count));
		for (int i = 0; i < count; i++)
			PutUInt32(list[i]);
	}
	const std::string& Bytes() const { return fBytes; }

private:
	std::string fBytes;
};

// Reads what Writer wrote. Each getter checks what is left before it takes anything and answers
// false when the data runs short; callers stop at the first false, since the position may then be
// in the middle of an entry.
class Reader {
public:
	Reader(const void* buffer, ssize_t size) : fData(static_cast<const uint8*>(buffer)), fLeft(size_t(size)) {}

	bool GetUInt32(uint32* value)
	{
		if (fLeft < 4)
			return false;
		*value = uint32(fData[0]) | uint32(fData[1]) << 8 | uint32(fData[2]) << 16 | uint32(fData[3]) << 24;
		fData += 4;
		fLeft -= 4;
		return true;
	}
	bool GetUInt8(uint8* value)
	{
		if (fLeft < 1)
			return false;
		*value = *fData++;
		fLeft--;
		return true;
	}
	// A copy made with malloc, or NULL for a missing string.
	bool GetString(char** string)
	{
		*string = NULL;
		uint32 length;
		if (!GetUInt32(&length))
			return false;
		// Tested before the length is compared, which would refuse the marker as too long. With it
		// ruled out, length + 1 below cannot wrap to 0.
		if (int32(length) == kNoString)
			return true;
		if (length > fLeft)
			return false;
		*string = static_cast<char*>(malloc(length + 1));
		if (*string == NULL)
			return false;
		memcpy(*string, fData, length);
		(*string)[length] = '\0';
		fData += length;
		fLeft -= length;
		return true;
	}
	bool GetList(uint32* list, int capacity)
	{
		uint8 count;
		if (!GetUInt8(&count) || count > capacity)
			return false;
		// A code of 0 is refused because it would end the list early in memory. No closing 0 is
		// stored: the caller's array has to be zeroed beforehand.
		for (int i = 0; i < count; i++) {
			if (!GetUInt32(&list[i]) || list[i] == 0)
				return false;
		}
		return true;
	}
	size_t Left() const { return fLeft; }

private:
	const uint8* fData;
	size_t fLeft;
};

// Uses free() because GetString() allocates with malloc(). Every pair is visited, not only those
// up to the first nameless one, since read_property() accepts a pair whose name is missing. Fields
// never read are NULL, which free() ignores.
void free_property_strings(property_info* property)
{
	free(const_cast<char*>(property->name));
	free(const_cast<char*>(property->usage));
	for (compound_type& compound : property->ctypes) {
		for (compound_type::field_pair& pair : compound.pairs)
			free(const_cast<char*>(pair.name));
	}
}

void free_value_strings(value_info* value)
{
	free(const_cast<char*>(value->name));
	free(const_cast<char*>(value->usage));
}

// Each string goes into the entry before the result is checked, so that Unflatten() can free an
// entry that was read only in part. A property without a name is refused: it would end the array
// early and hide the entries behind it from the count and from _FreeOwned().
bool read_property(Reader& reader, property_info* property)
{
	char* name = NULL;
	char* usage = NULL;
	bool ok = reader.GetString(&name);
	property->name = name;
	ok = ok && reader.GetString(&usage);
	property->usage = usage;
	ok = ok && property->name != NULL && reader.GetUInt32(&property->extra_data);
	ok = ok && reader.GetList(property->commands, kListLength) && reader.GetList(property->specifiers, kListLength) &&
		reader.GetList(property->types, kListLength);
	uint8 compounds = 0;
	ok = ok && reader.GetUInt8(&compounds) && compounds <= kCompoundCount;
	for (int i = 0; ok && i < compounds; i++) {
		uint8 pairs = 0;
		ok = reader.GetUInt8(&pairs) && pairs <= kPairCount;
		for (int j = 0; ok && j < pairs; j++) {
			char* pairName = NULL;
			ok = reader.GetString(&pairName);
			property->ctypes[i].pairs[j].name = pairName;
			ok = ok && reader.GetUInt32(&property->ctypes[i].pairs[j].type);
		}
	}
	return ok;
}

bool read_value(Reader& reader, value_info* value)
{
	char* name = NULL;
	char* usage = NULL;
	uint32 kind = 0;
	bool ok = reader.GetString(&name);
	value->name = name;
	// The kind is checked as a plain number, before the cast to the enum. As with properties, a
	// missing name is refused because it would end the array.
	ok = ok && value->name != NULL && reader.GetUInt32(&value->value) && reader.GetUInt32(&kind) &&
		(kind == B_COMMAND_KIND || kind == B_TYPE_CODE_KIND);
	value->kind = value_kind(kind);
	ok = ok && reader.GetString(&usage);
	value->usage = usage;
	ok = ok && reader.GetUInt32(&value->extra_data);
	return ok;
}

// An empty list takes any value. A list of two codes takes just those two.
bool list_takes(const uint32* list, uint32 value)
{
	if (list[0] == 0)
		return true;
	for (int i = 0; i < kListLength && list[i] != 0; i++) {
		if (list[i] == value)
			return true;
	}
	return false;
}

void append_list(std::string* out, const uint32* list, const char* (*namer)(uint32))
{
	if (list[0] == 0) {
		out->append("any");
		return;
	}
	for (int i = 0; i < kListLength && list[i] != 0; i++) {
		if (i > 0)
			out->append(", ");
		out->append(namer(list[i]));
	}
}

// The text lives in one buffer per thread and lasts until the next call there, so callers have to
// copy it at once, as append() does.
const char* type_name(uint32 code)
{
	static thread_local char text[16];
	snprintf(text, sizeof(text), "'%c%c%c%c'", char(code >> 24), char(code >> 16), char(code >> 8), char(code));
	return text;
}

} // namespace

// Strings passed in are never freed, even with freeOnDelete: that flag covers the two arrays,
// which then must come from new[].
BPropertyInfo::BPropertyInfo(property_info* properties, value_info* values, bool freeOnDelete)
	: fProperties(properties), fValues(values), fFreeOnDelete(freeOnDelete), fOwnsStrings(false)
{}

BPropertyInfo::~BPropertyInfo()
{
	_FreeOwned();
}

// The strings go before the arrays, as the walk to the nameless entry reads them. Resetting the
// pointers and flags lets Unflatten() and later the destructor both call this without freeing
// anything twice.
void BPropertyInfo::_FreeOwned()
{
	if (fOwnsStrings) {
		for (property_info* property = fProperties; property != NULL && property->name != NULL; property++)
			free_property_strings(property);
		for (value_info* value = fValues; value != NULL && value->name != NULL; value++)
			free_value_strings(value);
	}
	if (fFreeOnDelete || fOwnsStrings) {
		delete[] fProperties;
		delete[] fValues;
	}
	fProperties = NULL;
	fValues = NULL;
	fFreeOnDelete = false;
	fOwnsStrings = false;
}

// The first entry that fits the name, the command and the specifier form wins, and its index is
// the answer. Properties of the same name can thus stand apart by their commands or forms. The
// specifier index and message are not looked at. data, if given, must point to a uint32 and is
// written only on a match.
int32 BPropertyInfo::FindMatch(BMessage* message, int32, BMessage*, int32 form, const char* property, void* data) const
{
	if (message == NULL || property == NULL)
		return B_ERROR;
	for (int32 i = 0; fProperties != NULL && fProperties[i].name != NULL; i++) {
		const property_info& info = fProperties[i];
		if (strcmp(info.name, property) != 0 || !list_takes(info.commands, message->what) ||
			!list_takes(info.specifiers, uint32(form))) {
			continue;
		}
		if (data != NULL)
			*static_cast<uint32*>(data) = info.extra_data;
		return i;
	}
	return B_ERROR;
}

int32 BPropertyInfo::CountProperties() const
{
	int32 count = 0;
	while (fProperties != NULL && fProperties[count].name != NULL)
		count++;
	return count;
}

int32 BPropertyInfo::CountValues() const
{
	int32 count = 0;
	while (fValues != NULL && fValues[count].name != NULL)
		count++;
	return count;
}

bool BPropertyInfo::IsFixedSize() const
{
	return false;
}

type_code BPropertyInfo::TypeCode() const
{
	return B_PROPERTY_INFO_TYPE;
}

bool BPropertyInfo::AllowsTypeCode(type_code code) const
{
	return code == B_PROPERTY_INFO_TYPE;
}

namespace {

// The order of the fields here is the format: a change has to be made in read_property() or
// read_value() as well, and calls for a new kVersion, because Unflatten() accepts only its own.
std::string flatten_property_info(const BPropertyInfo& info)
{
	Writer writer;
	writer.PutUInt32(kMagic);
	writer.PutUInt32(kVersion);
	writer.PutUInt32(uint32(info.CountProperties()));
	writer.PutUInt32(uint32(info.CountValues()));
	for (int32 i = 0; i < info.CountProperties(); i++) {
		const property_info& property = info.Properties()[i];
		writer.PutString(property.name);
		writer.PutString(property.usage);
		writer.PutUInt32(property.extra_data);
		writer.PutList(property.commands, kListLength);
		writer.PutList(property.specifiers, kListLength);
		writer.PutList(property.types, kListLength);
		// Compound types and their pairs end at the first one without a name.
		int compounds = 0;
		while (compounds < kCompoundCount && property.ctypes[compounds].pairs[0].name != NULL)
			compounds++;
		// Each count comes before what it counts: one compound of two pairs is written as 1, then
		// 2, then two names, each followed by its type.
		writer.PutUInt8(uint8(compounds));
		for (int c = 0; c < compounds; c++) {
			int pairs = 0;
			while (pairs < kPairCount && property.ctypes[c].pairs[pairs].name != NULL)
				pairs++;
			writer.PutUInt8(uint8(pairs));
			for (int p = 0; p < pairs; p++) {
				writer.PutString(property.ctypes[c].pairs[p].name);
				writer.PutUInt32(property.ctypes[c].pairs[p].type);
			}
		}
	}
	for (int32 i = 0; i < info.CountValues(); i++) {
		const value_info& value = info.Values()[i];
		writer.PutString(value.name);
		writer.PutUInt32(value.value);
		writer.PutUInt32(uint32(value.kind));
		writer.PutString(value.usage);
		writer.PutUInt32(value.extra_data);
	}
	return writer.Bytes();
}

} // namespace

// Builds the whole flattened form just to measure it, so it costs as much as Flatten(). Running
// out of memory comes back as a negative error code in place of a size.
ssize_t BPropertyInfo::FlattenedSize() const
{
	try {
		return ssize_t(flatten_property_info(*this).size());
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
}

status_t BPropertyInfo::Flatten(void* buffer, ssize_t size) const
{
	if (buffer == NULL)
		return B_BAD_VALUE;
	std::string bytes;
	try {
		bytes = flatten_property_info(*this);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	// A larger buffer will do, and its rest is left untouched. Unflatten() goes by the counts and
	// ignores bytes after the last value.
	if (size < ssize_t(bytes.size()))
		return B_BAD_VALUE;
	memcpy(buffer, bytes.data(), bytes.size());
	return B_OK;
}

status_t BPropertyInfo::Unflatten(type_code code, const void* buffer, ssize_t size)
{
	if (code != B_PROPERTY_INFO_TYPE)
		return B_BAD_TYPE;
	if (buffer == NULL || size < 0)
		return B_BAD_VALUE;

	Reader reader(buffer, size);
	uint32 magic;
	uint32 version;
	uint32 propertyCount;
	uint32 valueCount;
	if (!reader.GetUInt32(&magic) || magic != kMagic || !reader.GetUInt32(&version) || version != kVersion ||
		!reader.GetUInt32(&propertyCount) || !reader.GetUInt32(&valueCount)) {
		return B_BAD_DATA;
	}
	// Each entry takes more than eight bytes, so a count the rest cannot
	// hold is refused before anything is allocated for it.
	constexpr size_t kSmallestEntry = 8;
	// With 80 bytes left, a count of 10 passes and 11 is refused. Each count is held against the
	// whole rest by itself; a pair that is too large together fails later, when the reader runs
	// out.
	if (propertyCount > reader.Left() / kSmallestEntry || valueCount > reader.Left() / kSmallestEntry)
		return B_BAD_DATA;

	// The parentheses zero every entry. The extra one at the end thereby becomes the nameless
	// terminator, lists end in 0, and entries not reached hold NULL strings that can be freed.
	property_info* properties = new (std::nothrow) property_info[propertyCount + 1]();
	value_info* values = new (std::nothrow) value_info[valueCount + 1]();
	bool ok = properties != NULL && values != NULL;
	for (uint32 i = 0; ok && i < propertyCount; i++)
		ok = read_property(reader, &properties[i]);
	for (uint32 i = 0; ok && i < valueCount; i++)
		ok = read_value(reader, &values[i]);
	if (!ok) {
		// Entries read in part hold their strings too: free every one.
		for (uint32 i = 0; properties != NULL && i < propertyCount; i++)
			free_property_strings(&properties[i]);
		for (uint32 i = 0; values != NULL && i < valueCount; i++)
			free_value_strings(&values[i]);
		delete[] properties;
		delete[] values;
		return properties == NULL || values == NULL ? B_NO_MEMORY : B_BAD_DATA;
	}

	// Nothing can fail from here on, so the old contents are given up only now; every error above
	// leaves the object as it was. fOwnsStrings alone makes _FreeOwned() release both the strings
	// and the arrays.
	_FreeOwned();
	fProperties = properties;
	fValues = values;
	fOwnsStrings = true;
	return B_OK;
}

std::string BPropertyInfo::ToString() const
{
	std::string out;
	for (int32 i = 0; i < CountProperties(); i++) {
		const property_info& property = fProperties[i];
		out.append(property.name).append(": ");
		append_list(&out, property.commands, BPrivate::scripting_command_name);
		out.append(" with ");
		append_list(&out, property.specifiers, BPrivate::specifier_form_name);
		// An empty type list is left out, whereas empty commands or specifiers print as "any",
		// since they match everything in FindMatch().
		if (property.types[0] != 0) {
			out.append(" of type ");
			append_list(&out, property.types, type_name);
		}
		if (property.usage != NULL && property.usage[0] != '\0')
			out.append(" (").append(property.usage).append(")");
		out.append("\n");
	}
	for (int32 i = 0; i < CountValues(); i++) {
		const value_info& value = fValues[i];
		out.append(value.name).append(" = ");
		out.append(
			value.kind == B_COMMAND_KIND ? BPrivate::scripting_command_name(value.value) : type_name(value.value));
		if (value.usage != NULL && value.usage[0] != '\0')
			out.append(" (").append(value.usage).append(")");
		out.append("\n");
	}
	return out;
}

void BPropertyInfo::PrintToStream() const
{
	fputs(ToString().c_str(), stdout);
}

// Room for a later minor version.
void BPropertyInfo::_ReservedPropertyInfo1()
{}
void BPropertyInfo::_ReservedPropertyInfo2()
{}
void BPropertyInfo::_ReservedPropertyInfo3()
{}
