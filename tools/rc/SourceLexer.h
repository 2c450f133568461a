#pragma once

#include <string>
#include <vector>

enum TokenKind { kEndToken, kWordToken, kNumberToken, kStringToken, kTypeCodeToken, kPunctuationToken };

struct Token {
	TokenKind kind;
	// Words and numbers as written, strings decoded, type codes as their
	// four characters, punctuation as its one character.
	std::string text;
	int line;
};

// Splits a resource source into tokens; comments run from "#" or "//" to
// the end of the line.
class SourceLexer {
public:
	explicit SourceLexer(const std::string& text);

	// False with a message and its line for a malformed token.
	bool Tokenize(std::vector<Token>* tokens, std::string* error, int* errorLine);

private:
	bool _String(Token* token, std::string* error);
	bool _TypeCode(Token* token, std::string* error);

	const std::string& fText;
	size_t fPosition;
	int fLine;
};
