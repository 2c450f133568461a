#pragma once

#include <Message.h>

#include <string>

// A command line of the scripting tool, read into the request it sends:
//   VERB [PROPERTY [SPECIFIER] of ...] SIGNATURE [to VALUE] [with NAME=VALUE ...]
//        [from FILE] [into FILE]
// "from FILE" sends the archive kept in a file as the request's "data";
// "into FILE" keeps the archive of the reply in a file. The files are read
// and written by whoever sends the request.
// Properties are listed from the innermost out, as they are said; each one
// is a specifier of the request, so the application resolves the last first.
class ScriptingCommand {
public:
	ScriptingCommand();

	// B_BAD_VALUE with ErrorText() set when the words do not make a command.
	status_t Parse(int count, const char* const* words);

	const BMessage& Request() const { return fRequest; }
	const std::string& Signature() const { return fSignature; }
	const std::string& ErrorText() const { return fError; }
	// The files of "from" and "into", empty when not given.
	const std::string& ArchiveIn() const { return fArchiveIn; }
	const std::string& ArchiveOut() const { return fArchiveOut; }

	// Adds one value as a field: "type:text" names the type (string, bool,
	// int8 ... uint64, float, double, point, rect); otherwise true and false
	// are bools, whole numbers int32 (int64 when larger), other numbers
	// floats, BPoint(x,y) and BRect(l,t,r,b) points and rects, and anything
	// else a string.
	static status_t AddValue(BMessage* message, const char* name, const char* text);

private:
	status_t _Fail(const std::string& text);
	status_t _AddSpecifier(const char* property, int count, const char* const* words, int* used);

	BMessage fRequest;
	std::string fSignature;
	std::string fError;
	std::string fArchiveIn;
	std::string fArchiveOut;
};
