// Unflattens arbitrary bytes. A failure must leave the message empty; a
// success must flatten back to the same bytes and unflatten again.

#include <Message.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool condition)
{
	if (!condition)
		abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const char* bytes = reinterpret_cast<const char*>(data);
	BMessage message;
	if (message.Unflatten(bytes, ssize_t(size)) != B_OK) {
		Check(message.IsEmpty());
		return 0;
	}

	ssize_t flattenedSize = message.FlattenedSize();
	Check(flattenedSize > 0 && size_t(flattenedSize) <= size);
	std::vector<char> flattened(flattenedSize);
	Check(message.Flatten(flattened.data(), flattenedSize) == B_OK);
	Check(memcmp(flattened.data(), bytes, flattenedSize) == 0);

	BMessage copy;
	Check(copy.Unflatten(flattened.data(), flattenedSize) == B_OK);
	Check(copy.HasSameData(message));

	// Walk what a receiver would: nested messages, the specifier stack, the
	// readable form.
	char* name;
	type_code type;
	int32 count;
	for (int32 i = 0; message.GetInfo(B_MESSAGE_TYPE, i, &name, &type, &count) == B_OK; i++) {
		BMessage nested;
		Check(message.FindMessage(name, count - 1, &nested) == B_OK);
	}
	int32 index;
	BMessage specifier;
	int32 what;
	const char* property;
	message.GetCurrentSpecifier(&index, &specifier, &what, &property);
	message.ToString();
	return 0;
}
