#pragma once

#include <OS.h>

class BMessage;
class BMessenger;

namespace BPrivate {

// Posts a reply to a messenger in this team or another, marked as a reply,
// without a way to answer it in turn.
status_t send_reply_message(const BMessenger& to, const BMessage* reply, bigtime_t timeout);

} // namespace BPrivate
