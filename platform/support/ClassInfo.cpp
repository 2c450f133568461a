/*
 * Answers whether a class known only by its name derives publicly from a given type, without
 * making an object. The name is checked and mangled, the symbol of its type information is looked
 * up in the given image, then process-wide, then among the add-ons, and the record found is walked
 * up through its bases. A malformed name or a symbol found nowhere gives false.
 */
#include "support/ClassInfo.h"

#include "kernel/ImageList.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <string>

namespace BPrivate {

namespace {

// Far deeper than any class hierarchy; type information read from an image
// is trusted no further.
constexpr int kMaxDepth = 64;

bool derives(const std::type_info* type, const std::type_info& base, int depth)
{
	if (type == NULL || depth > kMaxDepth)
		return false;
	if (*type == base)
		return true;
	// This kind of type information stands for a single public, non-virtual base, so there is no
	// flag to test; the loop below has to skip bases that are not public.
	if (auto single = dynamic_cast<const abi::__si_class_type_info*>(type))
		return derives(single->__base_type, base, depth + 1);
	if (auto multiple = dynamic_cast<const abi::__vmi_class_type_info*>(type)) {
		for (unsigned int i = 0; i < multiple->__base_count; i++) {
			const abi::__base_class_type_info& info = multiple->__base_info[i];
			if ((info.__offset_flags & abi::__base_class_type_info::__public_mask) != 0 &&
				derives(info.__base_type, base, depth + 1))
				return true;
		}
	}
	return false;
}

} // namespace

bool mangle_class_name(const char* className, std::string* parts, bool* nested)
{
	if (className == NULL)
		return false;
	std::string name = className;
	parts->clear();
	*nested = false;
	size_t start = 0;
	while (start <= name.size()) {
		size_t end = name.find("::", start);
		std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
		// Rejects "", "::A" and "A::"; for the last one start equals the size, which is why the
		// loop still runs for that value.
		if (part.empty())
			return false;
		for (char c : part) {
			if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
				return false;
		}
		*parts += std::to_string(part.size()) + part;
		if (end == std::string::npos)
			break;
		*nested = true;
		start = end + 2;
	}
	return true;
}

bool class_derives_from(const char* className, const std::type_info& base, int32 image)
{
	std::string parts;
	bool nested;
	if (!mangle_class_name(className, &parts, &nested))
		return false;
	// "BView" becomes _ZTI5BView and "Name::Space" becomes _ZTIN4Name5SpaceE.
	std::string symbol = nested ? "_ZTIN" + parts + "E" : "_ZTI" + parts;
	void* found = image >= 0 ? find_add_on_symbol_in(image, symbol.c_str()) : NULL;
	if (found == NULL)
		found = dlsym(RTLD_DEFAULT, symbol.c_str());
	// Add-ons are loaded with local symbols, so they are searched one by one.
	if (found == NULL)
		found = find_add_on_symbol(symbol.c_str(), NULL);
	return derives(static_cast<const std::type_info*>(found), base, 0);
}

} // namespace BPrivate
