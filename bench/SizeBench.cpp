// Stripped sizes, as the package ships them: the platform's shared library,
// each program and the demo replicants' library, and the template's program
// and library, built out of the tree against this build installed into a
// temporary prefix. SIZE_BENCH_BEFORE=FOLDER names the bin folder of another
// build (an older tree's), whose programs are measured the same way.

#include "Figures.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const kFiles[] = {
	"libreplicants.so.1", "Skevo", "Holdra", "DemoReplicants", "libdemo_replicants.so", "Tray", "Desktop"};

std::string sScratch;

int run(const std::string& command)
{
	return system(("(" + command + ") >/dev/null 2>&1").c_str());
}

// The size of the file stripped as the package strips it; -1 when there is
// no such file.
double stripped_kilobytes(const std::string& path)
{
	struct stat info;
	if (stat(path.c_str(), &info) != 0)
		return -1;
	std::string copy = sScratch + "/stripped";
	if (run("strip --strip-unneeded -o '" + copy + "' '" + path + "'") != 0 || stat(copy.c_str(), &info) != 0)
		return -1;
	unlink(copy.c_str());
	return info.st_size / 1024.0;
}

// Every file of a bin folder, stripped; the total of those there.
double measure_folder(const std::string& folder, const std::string& label)
{
	double total = 0;
	for (const char* file : kFiles) {
		double size = stripped_kilobytes(folder + "/" + file);
		if (size < 0)
			continue;
		total += size;
		bench::record_figure("stripped " + std::string(file) + label, "%.0f KB", size);
	}
	bench::record_figure("stripped total" + label, "%.0f KB", total);
	return total;
}

} // namespace

int main()
{
	char pattern[] = "/tmp/size-bench.XXXXXX";
	if (mkdtemp(pattern) == NULL)
		return 1;
	sScratch = pattern;
	measure_folder(BIN_DIR, "");
	const char* before = getenv("SIZE_BENCH_BEFORE");
	if (before != NULL && before[0] != '\0')
		measure_folder(before, std::string(" (") + before + ")");

	// The template, built against this build installed.
	std::string prefix = sScratch + "/prefix";
	std::string folder = sScratch + "/hello";
	std::string cmake = std::string("'") + CMAKE_COMMAND + "'";
	int status = run(cmake + " --install '" + BUILD_DIR + "' --prefix '" + prefix + "'");
	if (status == 0)
		status = run(cmake + " -S '" + SOURCE_DIR + "/examples/replicant' -B '" + folder + "' -DCMAKE_PREFIX_PATH='" +
			prefix + "' -DCMAKE_BUILD_TYPE=RelWithDebInfo && " + cmake + " --build '" + folder + "'");
	if (status == 0) {
		bench::record_figure(
			"stripped template program", "%.0f KB (HelloReplicant)", stripped_kilobytes(folder + "/HelloReplicant"));
		bench::record_figure("stripped template library", "%.0f KB (libhello_replicant.so)",
			stripped_kilobytes(folder + "/libhello_replicant.so"));
	} else {
		fprintf(stderr, "the template did not build against the installed kit\n");
	}
	std::filesystem::remove_all(sScratch);
	return status == 0 ? 0 : 1;
}
