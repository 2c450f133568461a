#pragma once

#include <SupportDefs.h>

#include <mutex>
#include <unordered_map>

class BHandler;

namespace BPrivate {

// The process-wide table of handler tokens. A messenger holds tokens, never
// pointers, so everything it learns about its target comes from here, under
// the table's mutex. Tokens are never reused: a stale token finds nothing
// rather than a newer handler.
class TokenSpace {
public:
	static TokenSpace& Default();

	int32 NewToken(BHandler* handler);
	void RemoveToken(int32 token);

	// The looper token a handler belongs to; B_NULL_TOKEN when it has none.
	void SetLooper(int32 token, int32 looperToken);

	bool Find(int32 token, BHandler** handler, int32* looperToken) const;
	bool Find(const BHandler* handler, int32* token, int32* looperToken) const;
	bool Belongs(int32 token, int32 looperToken) const;

private:
	TokenSpace();

	struct Entry {
		BHandler* handler;
		int32 looperToken;
	};

	mutable std::mutex fLock;
	std::unordered_map<int32, Entry> fTokens;
	std::unordered_map<const BHandler*, int32> fByHandler;
	int32 fNextToken;
};

} // namespace BPrivate
