/*
 * Loads pictures as bitmaps from the program's resources, from files or from streams. Each way in
 * gathers the bytes and passes them to Decode, which handles JPEG alone; the roster arguments are
 * ignored. Failures of any kind return NULL, and a bitmap that is returned belongs to the caller.
 */
#include <TranslationUtils.h>

#include <Bitmap.h>
#include <DataIO.h>
#include <File.h>
#include <Resources.h>

#include "translation/JpegDecoder.h"

#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <vector>

using BPrivate::JpegDecoder;

namespace {

// Larger inputs are not pictures we would show.
const off_t kMaxInputSize = off_t(256) << 20;

BBitmap* Decode(const void* data, size_t size)
{
	BBitmap* bitmap = NULL;
	if (JpegDecoder::Identify(data, size) && JpegDecoder::Decode(data, size, &bitmap) == B_OK)
		return bitmap;
	return NULL;
}

// The running program's resources. The application's app_info names the
// same file; the kernel's link still opens it after an update replaced the
// file on disk, and needs no BApplication.
status_t OpenOwnResources(BResources& resources)
{
	return resources.SetTo("/proc/self/exe");
}

} // namespace

BBitmap* BTranslationUtils::GetBitmap(uint32 type, const char* name, BTranslatorRoster*)
{
	if (name == NULL)
		return NULL;
	BResources resources;
	if (OpenOwnResources(resources) != B_OK)
		return NULL;
	size_t size = 0;
	const void* data = resources.LoadResource(type, name, &size);
	// Decoded while resources is still alive, because the loaded data belongs to it.
	return data != NULL ? Decode(data, size) : NULL;
}

BBitmap* BTranslationUtils::GetBitmap(uint32 type, int32 id, BTranslatorRoster*)
{
	BResources resources;
	if (OpenOwnResources(resources) != B_OK)
		return NULL;
	size_t size = 0;
	const void* data = resources.LoadResource(type, id, &size);
	return data != NULL ? Decode(data, size) : NULL;
}

BBitmap* BTranslationUtils::GetBitmap(const char* name, BTranslatorRoster*)
{
	if (name == NULL || name[0] == '\0')
		return NULL;
	struct stat info;
	// A regular file wins over a resource of the same name, and there is no way back to the
	// resources if it does not decode.
	if (stat(name, &info) == 0 && S_ISREG(info.st_mode))
		return GetBitmapFile(name);

	// A resource of any type by that name.
	BResources resources;
	if (OpenOwnResources(resources) != B_OK)
		return NULL;
	type_code type;
	int32 id;
	const char* resourceName;
	size_t size;
	// Several resources may carry the name under different types, so one that does not decode is
	// passed over and the search goes on.
	for (int32 i = 0; resources.GetResourceInfo(i, &type, &id, &resourceName, &size); i++) {
		if (resourceName == NULL || strcmp(resourceName, name) != 0)
			continue;
		const void* data = resources.LoadResource(type, id, &size);
		BBitmap* bitmap = data != NULL ? Decode(data, size) : NULL;
		if (bitmap != NULL)
			return bitmap;
	}
	return NULL;
}

BBitmap* BTranslationUtils::GetBitmapFile(const char* path, BTranslatorRoster*)
{
	if (path == NULL)
		return NULL;
	BFile file(path, B_READ_ONLY);
	if (file.InitCheck() != B_OK)
		return NULL;
	return GetBitmap(&file);
}

BBitmap* BTranslationUtils::GetBitmap(BPositionIO* stream, BTranslatorRoster*)
{
	if (stream == NULL)
		return NULL;
	off_t size = 0;
	off_t position = stream->Position();
	// Only the part from the current position to the end is wanted: size 1000 at position 200
	// reads 800 bytes. The limit is tested before the buffer is allocated.
	if (stream->GetSize(&size) != B_OK || position < 0 || size <= position || size - position > kMaxInputSize)
		return NULL;
	std::vector<uint8> bytes(size_t(size - position));
	ssize_t read = stream->ReadAt(position, bytes.data(), bytes.size());
	if (read <= 0)
		return NULL;
	// After a short read only the bytes that arrived are passed on, and the decoder refuses a
	// truncated picture.
	return Decode(bytes.data(), size_t(read));
}
