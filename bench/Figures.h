#pragma once

// The figures of the benchmarks: each on a line of its own, "name: what was
// measured", printed and kept in one file of the build tree (FIGURES_FILE).
// A figure measured again replaces its line there; the others stay.

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

inline void record_figure(const std::string& name, const char* format, ...)
{
	char text[1024];
	va_list arguments;
	va_start(arguments, format);
	vsnprintf(text, sizeof(text), format, arguments);
	va_end(arguments);
	std::string line = name + ": " + text;
	printf("%s\n", line.c_str());
	fflush(stdout);

	std::vector<std::string> lines;
	std::ifstream in(FIGURES_FILE);
	std::string existing;
	while (std::getline(in, existing)) {
		if (existing.compare(0, name.size() + 1, name + ":") != 0)
			lines.push_back(existing);
	}
	in.close();
	lines.push_back(line);
	std::string temporary = std::string(FIGURES_FILE) + ".new";
	std::ofstream out(temporary, std::ios::trunc);
	for (const std::string& kept : lines)
		out << kept << "\n";
	out.close();
	if (out)
		std::rename(temporary.c_str(), FIGURES_FILE);
}

// "met" or "not met", for a figure against its goal.
inline const char* verdict(bool met)
{
	return met ? "goal met" : "goal NOT met";
}

} // namespace bench
