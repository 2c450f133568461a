#pragma once

#include <SupportDefs.h>

#include "SourceLexer.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class BMessage;

namespace BPrivate {
class ResourceWriter;
}

// Compiles resource sources (see README.md) into a ResourceWriter. Several
// sources may go into one writer; a (type, id) or (type, name) given twice,
// in one source or across them, is an error.
class SourceParser {
public:
	explicit SourceParser(BPrivate::ResourceWriter* writer);

	// False with "file:line: what is wrong" in *error.
	bool Parse(const std::string& path, std::string* error);

	// Every file read so far: the sources and the files they include.
	const std::vector<std::string>& Dependencies() const { return fDependencies; }

private:
	enum Kind {
		kInt8,
		kUInt8,
		kInt16,
		kUInt16,
		kInt32,
		kUInt32,
		kInt64,
		kUInt64,
		kBool,
		kFloat,
		kDouble,
		kString,
		kPoint,
		kRect,
		kColor,
		kMessage,
		kRaw,
		kHex,
		kFile,
		kVersion
	};

	[[noreturn]] void _Fail(const std::string& message) const;
	[[noreturn]] void _FailAt(int line, const std::string& message) const;

	const Token& _Peek() const;
	const Token& _Take();
	bool _IsPunctuation(char c) const;
	bool _IsWord(const char* word) const;
	void _Expect(char c);
	std::string _Word();
	std::string _String();
	std::string _Text();

	bool _FindKind(const std::string& word, Kind* kind) const;
	uint64 _Integer(int bits, bool isSigned);
	double _Double();
	float _Float();
	template <typename T>
	T _FloatingPoint();
	bool _Bool();
	uint32 _TypeCode();
	void _AppendScalar(Kind kind, std::vector<uint8>* data);
	std::vector<uint8> _Hex();
	std::vector<uint8> _File();
	std::vector<uint8> _RawValue();

	void _Resource();
	void _Value(std::vector<uint8>* data);
	void _Version(std::vector<uint8>* data);
	void _VersionRecord(std::vector<uint8>* data);
	void _MessageBody(BMessage* message, int depth);
	void _Field(BMessage* message, int depth);
	void _AddScalar(BMessage* message, const std::string& name, Kind kind, int line);

	BPrivate::ResourceWriter* fWriter;
	std::string fPath;
	std::string fFolder;
	std::vector<Token> fTokens;
	size_t fNext;
	std::vector<std::string> fDependencies;
	std::map<std::pair<type_code, int32>, std::string> fIds;
	std::map<std::pair<type_code, std::string>, std::string> fNames;
};
