// A replicant class of one name, OopsView, that two programs each define in
// their own library (built from this file twice): each draws in its own
// colour and says in its archive which library made it.

#include <Message.h>
#include <View.h>

class OopsView : public BView {
public:
	OopsView(BMessage* archive) : BView(archive) {}
	~OopsView() override;

	static BArchivable* Instantiate(BMessage* archive);

	status_t Archive(BMessage* into, bool deep = true) const override
	{
		status_t status = BView::Archive(into, deep);
		if (status == B_OK)
			status = into->AddString("made_by", OOPS_MAKER);
		if (status == B_OK)
			status = into->AddString("add_on", OOPS_SIGNATURE);
		return status;
	}

	void Draw(BRect) override
	{
		SetHighColor(OOPS_COLOR);
		FillRect(Bounds());
	}
};

OopsView::~OopsView()
{}

BArchivable* OopsView::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "OopsView"))
		return NULL;
	return new OopsView(archive);
}
