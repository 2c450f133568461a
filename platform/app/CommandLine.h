#pragma once

#include <PlatformExport.h>

namespace BPrivate {

// What every application answers on its command line before it needs a
// display or the roster: --help and --version are printed and the program
// ends with status 0; an option it does not know ("-" and a letter, or
// "--" and a word) is refused on standard error with status 2. Everything
// after "--", and every other argument, is left to the program.
void answer_command_line();

// For a program that reads options of its own (a test program and its
// framework's flags): its command line is left alone.
B_PRIVATE_EXPORT void leave_command_line_to_program();

} // namespace BPrivate
