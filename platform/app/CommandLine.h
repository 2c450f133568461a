#pragma once

#include <PlatformExport.h>
#include <SupportDefs.h>

class BMessage;

namespace BPrivate {

// What an application answers on its command line before it needs a
// display or the roster, as far as it asked (BApplication::
// SetCommandLineOptions): with B_ANSWER_STANDARD_OPTIONS, --help and
// --version are printed and the program ends with status 0; with
// B_REFUSE_UNKNOWN_OPTIONS too, an option it does not know ("-" and a
// letter, or "--" and a word) is refused on standard error with status 2.
// Everything after "--", and every other argument, is left to the program.
void answer_command_line();
void set_command_line_options(uint32 options);

// The program's whole command line as B_ARGV_RECEIVED, for its
// ArgvReceived before ReadyToRun; false when it has no argument beyond its
// name or leaves its command line alone.
bool own_argv_message(BMessage* message);

// For a program that reads options of its own (a test program and its
// framework's flags): its command line is left alone, and ArgvReceived
// never hears of it.
B_PRIVATE_EXPORT void leave_command_line_to_program();

} // namespace BPrivate
