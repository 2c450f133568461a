#include <PopUpMenu.h>

#include <InterfaceDefs.h>
#include <Looper.h>
#include <MenuItem.h>
#include <Message.h>

#include "interface/MenuTracker.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

enum { kStartPopUp = '_MPS' };

// What a synchronous Go() waits on; the looper may be gone when it wakes.
struct PopUpResult {
	std::mutex lock;
	std::condition_variable done;
	// Set together with chosen under the lock, so a menu that closes before the caller starts to
	// wait is still noticed.
	bool finished = false;
	BMenuItem* chosen = NULL;
};

// The thread a menu opened by Go() is tracked on: it has no bar in a window
// whose thread could do it. It quits once the menu closes.
class PopUpLooper : public BLooper {
public:
	// done, when set, is told what was chosen as the menu closes, on this
	// looper's thread.
	PopUpLooper(BPopUpMenu* menu, bool delivers, std::function<void(BMenuItem*)> done)
		: BLooper("pop-up menu"), fTracker(menu, this)
	{
		fTracker.SetInvokes(delivers);
		fTracker.SetDoneHook([this, done](BMenuItem* chosen) {
			if (done)
				done(chosen);
			Quit();
		});
	}

	void MessageReceived(BMessage* message) override
	{
		switch (message->what) {
			case kStartPopUp: {
				BPoint where;
				bool openAnyway = false;
				message->FindPoint("where", &where);
				message->FindBool("open_anyway", &openAnyway);
				BPoint pointer;
				uint32 buttons = 0;
				// The button is read when the message is handled, not when Go() was called.
				get_mouse(&pointer, &buttons);
				fTracker.StartPopUp(where, buttons != 0, openAnyway);
				break;
			}
			case BPrivate::B_MENU_TRACK_EVENT:
				fTracker.HandleEvent(message);
				break;
			default:
				BLooper::MessageReceived(message);
				break;
		}
	}

private:
	BPrivate::MenuTracker fTracker;
};

// Opens the menu on a looper of its own; false when it could not run.
bool start_pop_up(BPopUpMenu* menu, BPoint where, bool delivers, bool openAnyway, std::function<void(BMenuItem*)> done)
{
	PopUpLooper* looper = new PopUpLooper(menu, delivers, done);
	if (looper->Run() < 0) {
		delete looper;
		return false;
	}
	BMessage start(kStartPopUp);
	start.AddPoint("where", where);
	start.AddBool("open_anyway", openAnyway);
	looper->PostMessage(&start);
	return true;
}

} // namespace

BPopUpMenu::BPopUpMenu(const char* name, bool radioMode, bool labelFromMarked, menu_layout layout)
	: BMenu(name, layout), fAsyncAutoDestruct(false)
{
	SetRadioMode(radioMode);
	if (labelFromMarked)
		SetLabelFromMarked(true);
}

BPopUpMenu::BPopUpMenu(BMessage* archive) : BMenu(archive), fAsyncAutoDestruct(false)
{}

BPopUpMenu::~BPopUpMenu()
{}

BArchivable* BPopUpMenu::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "BPopUpMenu"))
		return NULL;
	return new BPopUpMenu(archive);
}

status_t BPopUpMenu::Archive(BMessage* into, bool deep) const
{
	return BMenu::Archive(into, deep);
}

void BPopUpMenu::SetAsyncAutoDestruct(bool state)
{
	fAsyncAutoDestruct = state;
}

bool BPopUpMenu::AsyncAutoDestruct() const
{
	return fAsyncAutoDestruct;
}

BMenuItem* BPopUpMenu::Go(BPoint where, bool deliversMessage, bool openAnyway, bool asynchronous)
{
	return _Go(where, deliversMessage, openAnyway, asynchronous);
}

// The unnamed rectangle has no effect here.
BMenuItem* BPopUpMenu::Go(BPoint where, bool deliversMessage, bool openAnyway, BRect, bool asynchronous)
{
	return _Go(where, deliversMessage, openAnyway, asynchronous);
}

BMenuItem* BPopUpMenu::_Go(BPoint where, bool deliversMessage, bool openAnyway, bool asynchronous)
{
	// Already open (in a field or an earlier Go), or part of another tree.
	if (Window() != NULL || Supermenu() != NULL)
		return NULL;
	if (asynchronous) {
		// Asked to go once it closes: it is deleted then, on its own thread.
		bool autoDestruct = fAsyncAutoDestruct;
		start_pop_up(this, where, deliversMessage, openAnyway, [this, autoDestruct](BMenuItem*) {
			if (autoDestruct)
				delete this;
		});
		return NULL;
	}
	std::shared_ptr<PopUpResult> result = std::make_shared<PopUpResult>();
	bool started = start_pop_up(this, where, deliversMessage, openAnyway, [result](BMenuItem* chosen) {
		std::lock_guard<std::mutex> guard(result->lock);
		result->chosen = chosen;
		result->finished = true;
		result->done.notify_all();
	});
	if (!started)
		return NULL;
	std::unique_lock<std::mutex> guard(result->lock);
	result->done.wait(guard, [&result] { return result->finished; });
	return result->chosen;
}

// Room for a later minor version.
void BPopUpMenu::_ReservedPopUpMenu1()
{}
void BPopUpMenu::_ReservedPopUpMenu2()
{}
void BPopUpMenu::_ReservedPopUpMenu3()
{}
