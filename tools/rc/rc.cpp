// The resource compiler: turns resource sources into the blob that
// attach_resources links into an executable, and lists the resources of a
// file for people and tests.

#include "ResourceDump.h"
#include "SourceParser.h"

#include "storage/ResourceFormat.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Goes to stderr; main follows it with exit code 2, while failures during the work exit with 1.
void usage()
{
	fprintf(stderr,
		"usage: replicants-rc -o OUTPUT [-d DEPFILE] SOURCE...\n"
		"       replicants-rc --dump FILE\n");
}

// Make's rules: a space or a hash in a path is escaped.
std::string depfile_path(const std::string& path)
{
	std::string escaped;
	for (char c : path) {
		if (c == ' ' || c == '#' || c == '\\')
			escaped += '\\';
		if (c == '$')
			escaped += '$';
		escaped += c;
	}
	return escaped;
}

// Replaces the file at path with the given bytes, or leaves the old one in place and returns
// false. The temporary file lies in the same folder, since rename does not work across file
// systems.
bool write_file(const std::string& path, const void* data, size_t size)
{
	// Written beside, then renamed: a failed run never leaves half a blob.
	std::string temporary = path + ".tmp";
	FILE* file = fopen(temporary.c_str(), "wb");
	if (file == NULL)
		return false;
	bool ok = fwrite(data, 1, size, file) == size;
	// fclose flushes what is still buffered, so its failure is a failed write too. It stands first
	// in the expression so that the file is closed even after a short fwrite.
	ok = fclose(file) == 0 && ok;
	if (ok)
		ok = rename(temporary.c_str(), path.c_str()) == 0;
	if (!ok)
		remove(temporary.c_str());
	return ok;
}

} // namespace

int main(int argc, char** argv)
{
	std::string output;
	std::string depfile;
	std::vector<std::string> sources;
	for (int i = 1; i < argc; i++) {
		std::string argument = argv[i];
		// Dumping must be the whole command. With other arguments beside it, --dump falls through
		// to the option check below and prints the usage.
		if (argument == "--dump" && i + 1 < argc && argc == 3) {
			status_t status = dump_resources(argv[i + 1], stdout);
			if (status != B_OK) {
				fprintf(stderr, "replicants-rc: %s: no resources can be read (error %d)\n", argv[i + 1], int(status));
				return 1;
			}
			return 0;
		}
		// The next argument is taken whatever it looks like, and a repeated option replaces the
		// earlier value. As the last argument, -o has no value and ends in the usage message.
		if (argument == "-o" && i + 1 < argc)
			output = argv[++i];
		else if (argument == "-d" && i + 1 < argc)
			depfile = argv[++i];
		else if (!argument.empty() && argument[0] == '-') {
			usage();
			return 2;
		} else
			sources.push_back(argument);
	}
	if (output.empty() || sources.empty()) {
		usage();
		return 2;
	}

	// One writer and one parser serve all sources, which is what lets a duplicate in a later
	// source be detected.
	BPrivate::ResourceWriter writer;
	SourceParser parser(&writer);
	for (const std::string& source : sources) {
		std::string error;
		if (!parser.Parse(source, &error)) {
			fprintf(stderr, "%s\n", error.c_str());
			return 1;
		}
	}

	std::vector<uint8> blob;
	if (writer.Flatten(&blob) != B_OK) {
		fprintf(stderr, "replicants-rc: the resources are too large for one blob\n");
		return 1;
	}
	if (!write_file(output, blob.data(), blob.size())) {
		fprintf(stderr, "replicants-rc: cannot write %s: %s\n", output.c_str(), strerror(errno));
		return 1;
	}

	// Written only after the blob, in the form OUTPUT: SOURCE FILE..., so make rebuilds when a
	// source or an included file changes.
	if (!depfile.empty()) {
		std::string rule = depfile_path(output) + ":";
		for (const std::string& dependency : parser.Dependencies())
			rule += " " + depfile_path(dependency);
		rule += "\n";
		if (!write_file(depfile, rule.data(), rule.size())) {
			fprintf(stderr, "replicants-rc: cannot write %s: %s\n", depfile.c_str(), strerror(errno));
			return 1;
		}
	}
	return 0;
}
