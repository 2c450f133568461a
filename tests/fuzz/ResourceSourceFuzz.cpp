// Feeds arbitrary text to the resource compiler's parser, as a source file
// beside a small file that `file "data.bin"` may name. A source it refuses
// must say where, as "path:line: what"; one it takes must compile the same
// way twice, into a blob the resource reader takes back whole.

#include "SourceParser.h"

#include "storage/ResourceFormat.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fuzz {

inline void check(bool condition)
{
	if (!condition)
		abort();
}

// A folder of this process's own for the source and the file it may read,
// gone when the process ends. Never destroyed itself, so that it outlives the
// handler that removes it.
inline const std::string& source_folder()
{
	static const std::string& folder = *new std::string([] {
		char pattern[] = "/tmp/resource-source-fuzz.XXXXXX";
		check(mkdtemp(pattern) != NULL);
		std::string made = pattern;
		FILE* data = fopen((made + "/data.bin").c_str(), "we");
		check(data != NULL);
		fputs("\x01\x02\x03 data", data);
		fclose(data);
		atexit([] {
			std::error_code ignored;
			std::filesystem::remove_all(source_folder(), ignored);
		});
		return made;
	}());
	return folder;
}

inline bool compile(const std::string& path, std::vector<uint8>* blob, int32* count, std::string* error)
{
	BPrivate::ResourceWriter writer;
	SourceParser parser(&writer);
	if (!parser.Parse(path, error))
		return false;
	*count = writer.CountResources();
	if (writer.Flatten(blob) != B_OK)
		blob->clear();
	return true;
}

inline void parse_source(const uint8* data, size_t size)
{
	std::string path = source_folder() + "/source.rdef";
	FILE* file = fopen(path.c_str(), "we");
	check(file != NULL);
	check(size == 0 || fwrite(data, 1, size, file) == size);
	fclose(file);

	std::vector<uint8> blob;
	int32 count = 0;
	std::string error;
	if (!compile(path, &blob, &count, &error)) {
		check(error.compare(0, path.size() + 1, path + ":") == 0);
		check(error.size() > path.size() + 1);
		return;
	}

	std::vector<uint8> again;
	int32 againCount = 0;
	check(compile(path, &again, &againCount, &error));
	check(again == blob && againCount == count);
	// A blob too large for the reader is refused by the writer, not made.
	if (blob.empty())
		return;
	BPrivate::ResourceReader reader;
	check(reader.SetTo(blob.data(), blob.size()) == B_OK);
	check(reader.CountEntries() == count);
	for (int32 i = 0; i < reader.CountEntries(); i++) {
		const BPrivate::ResourceEntry* entry = reader.EntryAt(i);
		check(reader.Find(entry->type, entry->id) == entry);
	}
}

} // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	fuzz::parse_source(data, size);
	return 0;
}
