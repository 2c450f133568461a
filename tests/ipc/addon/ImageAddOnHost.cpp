// An application that loads the add-on named on its command line, makes one
// object from it, and answers unload requests from other teams. Once it runs
// it prints "messenger <hex>" (its application messenger inside a flattened
// message, for a test that does not go through the roster) and "ready". It
// drops its object on MSG_DROP_GADGET, stays busy for a while on
// MSG_BE_BUSY, and quits on B_QUIT_REQUESTED, or after
// a minute, so it never outlives a test.

#include <Application.h>
#include <Archivable.h>
#include <MessageRunner.h>
#include <image.h>

#include "app/AddOnRequests.h"
#include "kernel/ImageList.h"

#include <cstdio>
#include <vector>

enum { MSG_DROP_GADGET = 'drop', MSG_ANNOUNCE = 'anno', MSG_BE_BUSY = 'busy' };

namespace {

constexpr bigtime_t kLifetime = 60000000;

class HostApplication : public BApplication {
public:
	HostApplication(const char* addOnPath);
	~HostApplication() override;

	void ReadyToRun() override;
	void MessageReceived(BMessage* message) override;

private:
	void _Announce();

	const char* fAddOnPath;
	BArchivable* fGadget;
	BMessageRunner* fTimeLimit;
};

HostApplication::HostApplication(const char* addOnPath)
	: BApplication("application/x-vnd.test-image-host"), fAddOnPath(addOnPath), fGadget(NULL), fTimeLimit(NULL)
{}

// The object goes before its add-on's code does.
HostApplication::~HostApplication()
{
	delete fTimeLimit;
	delete fGadget;
}

void HostApplication::ReadyToRun()
{
	image_id image = load_add_on(fAddOnPath);
	BArchivable* (*makeGadget)() = NULL;
	if (image < 0 ||
		get_image_symbol(image, "image_test_make_gadget", B_SYMBOL_TYPE_TEXT, (void**)&makeGadget) != B_OK) {
		fprintf(stderr, "ImageAddOnHost: cannot load %s\n", fAddOnPath);
		Quit();
		return;
	}
	fGadget = makeGadget();
	BPrivate::note_object_from_add_on(fGadget, image);
	BMessage quit(B_QUIT_REQUESTED);
	fTimeLimit = new BMessageRunner(be_app_messenger, &quit, kLifetime, 1);
	// Other teams reach the application once its loop runs, which is after
	// ReadyToRun: the announcement waits for the loop.
	PostMessage(MSG_ANNOUNCE);
}

void HostApplication::_Announce()
{
	BMessage address;
	address.AddMessenger("application", be_app_messenger);
	std::vector<char> flat(size_t(address.FlattenedSize()));
	address.Flatten(flat.data(), ssize_t(flat.size()));
	printf("messenger ");
	for (char byte : flat)
		printf("%02x", unsigned(uint8(byte)));
	printf("\nready\n");
	fflush(stdout);
}

void HostApplication::MessageReceived(BMessage* message)
{
	if (BPrivate::handle_add_on_request(message))
		return;
	if (message->what == MSG_ANNOUNCE) {
		_Announce();
		return;
	}
	// Answers at once, then keeps the application busy for that long.
	if (message->what == MSG_BE_BUSY) {
		message->SendReply(B_REPLY);
		snooze(message->GetInt64("microseconds", 0));
		return;
	}
	if (message->what == MSG_DROP_GADGET) {
		delete fGadget;
		fGadget = NULL;
		message->SendReply(B_REPLY);
		return;
	}
	BApplication::MessageReceived(message);
}

} // namespace

int main(int argc, char** argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: ImageAddOnHost ADD_ON\n");
		return 1;
	}
	HostApplication application(argv[1]);
	application.Run();
	return 0;
}
