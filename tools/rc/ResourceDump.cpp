/*
 * Prints each resource of a file with a heading and a readable form of its contents. The contents
 * carry no mark of their form that is relied on here, so dump_resources tries one reading after
 * another: text, a pair of version records, a flattened message, and at last a hex dump. The type
 * code is only printed, not used to choose.
 */
#include "ResourceDump.h"

#include <File.h>
#include <Message.h>
#include <Resources.h>

#include <cstring>
#include <string>

namespace {

// All four bytes must be printable for the quoted form: 0x41424344 gives 'ABCD', while 1 gives
// 0x00000001.
std::string type_text(type_code type)
{
	char text[16];
	bool printable = true;
	for (int shift = 24; shift >= 0; shift -= 8) {
		unsigned char c = (type >> shift) & 0xff;
		printable = printable && c >= 0x20 && c < 0x7f;
	}
	if (printable)
		snprintf(text, sizeof(text), "'%c%c%c%c'", char(type >> 24), char(type >> 16), char(type >> 8), char(type));
	else
		snprintf(text, sizeof(text), "0x%08x", unsigned(type));
	return text;
}

// A string is NUL-terminated text without control characters but tab and
// line breaks; UTF-8 is shown as it is.
bool is_text(const uint8* data, size_t size)
{
	// The size is tested first, since an empty resource has no last byte to look at.
	if (size == 0 || data[size - 1] != 0)
		return false;
	// Stops before the terminator; a NUL further in counts as a control character, so binary data
	// with zeros inside is refused.
	for (size_t i = 0; i + 1 < size; i++) {
		if (data[i] < 0x20 && data[i] != '\n' && data[i] != '\t' && data[i] != '\r')
			return false;
		if (data[i] == 0x7f)
			return false;
	}
	return true;
}

// Leaves out the last byte, the terminator that is_text found, and escapes quotes, backslashes and
// line breaks so that the text stays on one line.
void print_quoted(const uint8* data, size_t size, FILE* out)
{
	fputs("    \"", out);
	for (size_t i = 0; i + 1 < size; i++) {
		char c = char(data[i]);
		switch (c) {
			case '\n':
				fputs("\\n", out);
				break;
			case '\t':
				fputs("\\t", out);
				break;
			case '\r':
				fputs("\\r", out);
				break;
			case '"':
				fputs("\\\"", out);
				break;
			case '\\':
				fputs("\\\\", out);
				break;
			default:
				fputc(c, out);
				break;
		}
	}
	fputs("\"\n", out);
}

void print_indented(const std::string& text, FILE* out)
{
	size_t start = 0;
	while (start < text.size()) {
		size_t end = text.find('\n', start);
		if (end == std::string::npos)
			end = text.size();
		fprintf(out, "    %s\n", text.substr(start, end - start).c_str());
		// Steps over the line break, so a text that ends in one gets no extra blank line.
		start = end + 1;
	}
}

void print_hex(const uint8* data, size_t size, FILE* out)
{
	// Only the start is shown: 100 bytes give four rows of 16 and a note of 36 more.
	const size_t kShown = 64;
	for (size_t row = 0; row < size && row < kShown; row += 16) {
		fputs("    ", out);
		for (size_t i = row; i < row + 16 && i < size && i < kShown; i++)
			fprintf(out, "%02x ", data[i]);
		fputc('\n', out);
	}
	if (size > kShown)
		fprintf(out, "    ... %zu more bytes\n", size - kShown);
}

// Two version records, as the compiler writes them: five numbers, then a
// short and a long text, each padded with NULs.
bool print_version(const uint8* data, size_t size, FILE* out)
{
	// 20 bytes of numbers, 64 of short text and 256 of long text.
	const size_t kRecord = 340;
	if (size != 2 * kRecord)
		return false;
	for (size_t record = 0; record < 2; record++) {
		const uint8* at = data + record * kRecord;
		// Each text must end within its field, because %s below reads up to a NUL. Both records
		// are checked before anything is printed, so a refusal leaves no half output ahead of the
		// next attempt.
		if (memchr(at + 20, 0, 64) == NULL || memchr(at + 84, 0, 256) == NULL)
			return false;
	}
	for (size_t record = 0; record < 2; record++) {
		const uint8* at = data + record * kRecord;
		uint32 numbers[5];
		// Copied out because the data need not be aligned for uint32.
		memcpy(numbers, at, sizeof(numbers));
		fprintf(out, "    %s %u.%u.%u variety %u internal %u \"%s\" \"%s\"\n", record == 0 ? "app" : "system",
			numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], reinterpret_cast<const char*>(at + 20),
			reinterpret_cast<const char*>(at + 84));
	}
	return true;
}

} // namespace

status_t dump_resources(const char* path, FILE* out)
{
	BFile file(path, B_READ_ONLY);
	if (file.InitCheck() != B_OK)
		return file.InitCheck();
	BResources resources(&file);
	if (resources.InitCheck() != B_OK)
		return resources.InitCheck();

	type_code type;
	int32 id;
	const char* name;
	size_t size;
	// Walks the indices from 0 until GetResourceInfo finds no further resource.
	for (int32 i = 0; resources.GetResourceInfo(i, &type, &id, &name, &size); i++) {
		fprintf(out, "%s %d \"%s\" %zu bytes\n", type_text(type).c_str(), int(id), name, size);
		const uint8* data = static_cast<const uint8*>(resources.LoadResource(type, id, &size));
		BMessage message;
		// The loosest reading comes last: the hex dump accepts whatever the others refuse.
		if (is_text(data, size))
			print_quoted(data, size, out);
		else if (!print_version(data, size, out)) {
			if (message.Unflatten(reinterpret_cast<const char*>(data), ssize_t(size)) == B_OK)
				print_indented(message.ToString(), out);
			else
				print_hex(data, size, out);
		}
	}
	return B_OK;
}
