// A program with resources attached at link time. With --self it reads its
// own resources through /proc/self/exe and prints the greeting.

#include <File.h>
#include <Resources.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
	if (argc < 2 || strcmp(argv[1], "--self") != 0)
		return 0;

	BFile self("/proc/self/exe", B_READ_ONLY);
	BResources resources(&self);
	if (resources.InitCheck() != B_OK) {
		fprintf(stderr, "no resources: %d\n", int(resources.InitCheck()));
		return 1;
	}
	size_t size = 0;
	const char* greeting = static_cast<const char*>(resources.LoadResource('CSTR', "greeting", &size));
	if (greeting == NULL || size == 0 || greeting[size - 1] != '\0') {
		fprintf(stderr, "no greeting\n");
		return 1;
	}
	printf("%s\n", greeting);
	return 0;
}
