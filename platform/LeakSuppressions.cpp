// fontconfig keeps what it parsed of its configuration for the life of the
// process, which the leak checker takes for lost; not ours to free. The
// sanitizer's runtime asks the executable for this, so it is built into
// each of this tree's executables rather than into the shared library.
// Weak, so a program with suppressions of its own keeps them.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions()
{
	return "leak:libfontconfig.so\n";
}
