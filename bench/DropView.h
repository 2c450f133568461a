#pragma once

#include <Message.h>
#include <OS.h>
#include <View.h>

#include <atomic>

namespace bench {

// A drag's target: when the last dropped message reached it.
class DropView : public BView {
public:
	explicit DropView(BRect frame) : BView(frame, "drops", B_FOLLOW_ALL, B_WILL_DRAW) {}
	void MessageReceived(BMessage* message) override
	{
		if (message->WasDropped())
			dropped = system_time();
		else
			BView::MessageReceived(message);
	}
	std::atomic<bigtime_t> dropped{0};
};

} // namespace bench
