/*
 * Cuts a resource source into tokens in one pass from left to right. Tokenize skips blanks and
 * comments, picks the kind of token by its first character, and leaves quoted forms to _String and
 * _TypeCode; these share the read position with it and move it past what they take. A successful
 * run ends with an end token, which lets a reader look ahead without checking bounds. The first
 * malformed token stops the run.
 */
#include "SourceLexer.h"

#include <cctype>
#include <cstring>

namespace {

// Gives -1 for a character that is no hex digit.
int hex_digit(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

bool is_word_start(char c)
{
	// The cast matters: isalpha is undefined for a negative char, which UTF-8 bytes are where char
	// is signed.
	return isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool is_word_char(char c)
{
	return isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool is_digit(char c)
{
	return c >= '0' && c <= '9';
}

} // namespace

// Only a reference to the text is kept, so the text must outlive the lexer.
SourceLexer::SourceLexer(const std::string& text) : fText(text), fPosition(0), fLine(1)
{}

// The position and line are not reset here, so a lexer serves for one run; after a success,
// another call would yield only the end token.
bool SourceLexer::Tokenize(std::vector<Token>* tokens, std::string* error, int* errorLine)
{
	tokens->clear();
	while (true) {
		// Blanks and comments.
		while (fPosition < fText.size()) {
			char c = fText[fPosition];
			if (c == '\n') {
				fLine++;
				fPosition++;
			} else if (isspace(static_cast<unsigned char>(c))) {
				fPosition++;
			} else if (c == '#' || fText.compare(fPosition, 2, "//") == 0) {
				while (fPosition < fText.size() && fText[fPosition] != '\n')
					fPosition++;
			} else
				break;
		}

		Token token;
		token.line = fLine;
		if (fPosition >= fText.size()) {
			token.kind = kEndToken;
			tokens->push_back(token);
			return true;
		}

		char c = fText[fPosition];
		// NUL stands in for the character after the last, which keeps the test for a sign or point
		// in range.
		char next = fPosition + 1 < fText.size() ? fText[fPosition + 1] : '\0';
		bool ok = true;
		if (c == '"') {
			ok = _String(&token, error);
		} else if (c == '\'') {
			ok = _TypeCode(&token, error);
		} else if (is_word_start(c)) {
			token.kind = kWordToken;
			size_t start = fPosition;
			while (fPosition < fText.size() && is_word_char(fText[fPosition]))
				fPosition++;
			token.text = fText.substr(start, fPosition - start);
		} else if (is_digit(c) || ((c == '-' || c == '+' || c == '.') && (is_digit(next) || next == '.'))) {
			// The parser decides what the number means; here it only ends.
			token.kind = kNumberToken;
			size_t start = fPosition++;
			// In hex an e is a digit, not an exponent: 1e-5 is one token, but 0x1e-5 splits into
			// 0x1e and -5.
			bool hex = false;
			while (fPosition < fText.size()) {
				char d = fText[fPosition];
				char previous = fText[fPosition - 1];
				if (d == 'x' || d == 'X')
					hex = true;
				bool sign = (d == '+' || d == '-') && !hex && (previous == 'e' || previous == 'E');
				if (!is_word_char(d) && d != '.' && !sign)
					break;
				fPosition++;
			}
			token.text = fText.substr(start, fPosition - start);
		} else if (strchr("(){},;=", c) != NULL) {
			token.kind = kPunctuationToken;
			token.text = std::string(1, c);
			fPosition++;
		} else {
			*error = std::string("unexpected character '") + c + "'";
			ok = false;
		}
		if (!ok) {
			*errorLine = fLine;
			return false;
		}
		tokens->push_back(token);
	}
}

// Starts on the opening quote and ends just past the closing one, decoding escapes as it goes. A
// bare line break is an error, so a string stays on one line and fLine needs no update here.
bool SourceLexer::_String(Token* token, std::string* error)
{
	token->kind = kStringToken;
	fPosition++;
	while (true) {
		if (fPosition >= fText.size() || fText[fPosition] == '\n') {
			*error = "unterminated string";
			return false;
		}
		char c = fText[fPosition++];
		if (c == '"')
			return true;
		if (c != '\\') {
			// Anything else, UTF-8 included, is taken as it is.
			token->text += c;
			continue;
		}
		if (fPosition >= fText.size()) {
			*error = "unterminated string";
			return false;
		}
		char escape = fText[fPosition++];
		switch (escape) {
			case 'n':
				token->text += '\n';
				break;
			case 't':
				token->text += '\t';
				break;
			case 'r':
				token->text += '\r';
				break;
			case '"':
			case '\\':
			case '\'':
				token->text += escape;
				break;
			case 'x': {
				// Takes exactly two digits, so \x41B becomes AB. A missing character counts as -1,
				// so the end of the text fails like a bad digit.
				int high = fPosition < fText.size() ? hex_digit(fText[fPosition]) : -1;
				int low = fPosition + 1 < fText.size() ? hex_digit(fText[fPosition + 1]) : -1;
				if (high < 0 || low < 0) {
					*error = "\\x needs two hex digits";
					return false;
				}
				token->text += char(high * 16 + low);
				fPosition += 2;
				break;
			}
			default:
				*error = std::string("unknown escape \\") + escape;
				return false;
		}
	}
}

// Escapes are not decoded here, and the length is counted in bytes, so a non-ASCII character in
// UTF-8 uses up more than one of the four.
bool SourceLexer::_TypeCode(Token* token, std::string* error)
{
	token->kind = kTypeCodeToken;
	size_t start = ++fPosition;
	while (fPosition < fText.size() && fText[fPosition] != '\'' && fText[fPosition] != '\n')
		fPosition++;
	if (fPosition >= fText.size() || fText[fPosition] != '\'') {
		*error = "unterminated type code";
		return false;
	}
	token->text = fText.substr(start, fPosition - start);
	fPosition++;
	if (token->text.size() != 4) {
		*error = "a type code has four characters: '" + token->text + "'";
		return false;
	}
	return true;
}
