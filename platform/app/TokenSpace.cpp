/*
 * Maps tokens to handlers and their loopers, and handlers back to tokens, with one mutex over both
 * maps. A handler gets its token from NewToken and its looper from SetLooper; both Find overloads
 * and Belongs answer from that until RemoveToken.
 */
#include "app/TokenSpace.h"

#include "app/MessagePrivate.h"

namespace BPrivate {

TokenSpace& TokenSpace::Default()
{
	// Never destroyed: threads that outlive static destruction may still ask.
	static TokenSpace* space = new TokenSpace;
	return *space;
}

TokenSpace::TokenSpace() : fNextToken(1)
{}

int32 TokenSpace::NewToken(BHandler* handler)
{
	std::lock_guard<std::mutex> guard(fLock);
	int32 token = fNextToken++;
	if (fNextToken <= 0)
		fNextToken = 1;
	// A new handler belongs to no looper until SetLooper is called.
	fTokens[token] = Entry{handler, B_NULL_TOKEN};
	fByHandler[handler] = token;
	return token;
}

void TokenSpace::RemoveToken(int32 token)
{
	std::lock_guard<std::mutex> guard(fLock);
	auto found = fTokens.find(token);
	if (found == fTokens.end())
		return;
	auto byHandler = fByHandler.find(found->second.handler);
	// A handler given a newer token keeps it: removing the older one must not erase the reverse
	// entry.
	if (byHandler != fByHandler.end() && byHandler->second == token)
		fByHandler.erase(byHandler);
	fTokens.erase(found);
}

void TokenSpace::SetLooper(int32 token, int32 looperToken)
{
	std::lock_guard<std::mutex> guard(fLock);
	auto found = fTokens.find(token);
	if (found != fTokens.end())
		found->second.looperToken = looperToken;
}

bool TokenSpace::Find(int32 token, BHandler** handler, int32* looperToken) const
{
	std::lock_guard<std::mutex> guard(fLock);
	auto found = fTokens.find(token);
	if (found == fTokens.end())
		return false;
	if (handler != NULL)
		*handler = found->second.handler;
	if (looperToken != NULL)
		*looperToken = found->second.looperToken;
	return true;
}

bool TokenSpace::Find(const BHandler* handler, int32* token, int32* looperToken) const
{
	std::lock_guard<std::mutex> guard(fLock);
	auto found = fByHandler.find(handler);
	if (found == fByHandler.end())
		return false;
	if (token != NULL)
		*token = found->second;
	// at() finds its entry because a token named in fByHandler stays in fTokens until RemoveToken
	// takes out both.
	if (looperToken != NULL)
		*looperToken = fTokens.at(found->second).looperToken;
	return true;
}

bool TokenSpace::Belongs(int32 token, int32 looperToken) const
{
	std::lock_guard<std::mutex> guard(fLock);
	auto found = fTokens.find(token);
	// An unknown token gives false even when looperToken is B_NULL_TOKEN.
	return found != fTokens.end() && found->second.looperToken == looperToken;
}

} // namespace BPrivate
