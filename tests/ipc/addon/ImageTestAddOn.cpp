// An add-on with one archivable class and one symbol of each kind, for the
// image tests.

#include <Archivable.h>
#include <Message.h>

class AddOnGadget : public BArchivable {
public:
	AddOnGadget();
	AddOnGadget(BMessage* from);

	status_t Archive(BMessage* into, bool deep = true) const override;
	static BArchivable* Instantiate(BMessage* from);
};

AddOnGadget::AddOnGadget()
{}

AddOnGadget::AddOnGadget(BMessage* from) : BArchivable(from)
{}

status_t AddOnGadget::Archive(BMessage* into, bool deep) const
{
	return BArchivable::Archive(into, deep);
}

BArchivable* AddOnGadget::Instantiate(BMessage* from)
{
	if (!validate_instantiation(from, "AddOnGadget"))
		return NULL;
	return new AddOnGadget(from);
}

extern "C" {

int32 image_test_value = 42;

int32 image_test_answer()
{
	return 7;
}

BArchivable* image_test_make_gadget()
{
	return new AddOnGadget;
}
}
