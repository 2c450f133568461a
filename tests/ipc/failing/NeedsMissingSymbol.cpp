// A replicant library that needs a function the platform's library does
// not have, as one built against a later version would.

#include <Message.h>
#include <View.h>

namespace BPrivate {
void function_of_a_later_version();
}

class LaterView : public BView {
public:
	LaterView(BMessage* archive) : BView(archive) { BPrivate::function_of_a_later_version(); }
	~LaterView() override;
	static BArchivable* Instantiate(BMessage* archive);
};

LaterView::~LaterView()
{}

BArchivable* LaterView::Instantiate(BMessage* archive)
{
	return new LaterView(archive);
}
