// A replicant whose code lives only in this library: a view that keeps a
// count in its archive, for the shelf tests.

#include <Looper.h>
#include <Message.h>
#include <View.h>

#include <cstdlib>

class ShelfTestReplicant : public BView {
public:
	ShelfTestReplicant(BMessage* archive) : BView(archive), fCount(0) { archive->FindInt32("count", &fCount); }

	status_t Archive(BMessage* into, bool deep = true) const override
	{
		status_t status = BView::Archive(into, deep);
		if (status == B_OK)
			status = into->AddInt32("count", fCount + 1);
		if (status == B_OK)
			status = into->AddString("add_on", "application/x-vnd.test-shelf-host");
		return status;
	}

	static BArchivable* Instantiate(BMessage* archive);

private:
	int32 fCount;
};

BArchivable* ShelfTestReplicant::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "ShelfTestReplicant"))
		return NULL;
	return new ShelfTestReplicant(archive);
}

// A replicant whose code crashes as soon as it is brought to life. Its
// destructor, defined here, puts its type information in the library, so
// the shelf knows it for a view.
class CrashingReplicant : public BView {
public:
	CrashingReplicant(BMessage* archive) : BView(archive) {}
	~CrashingReplicant() override;
	static BArchivable* Instantiate(BMessage* archive);
};

CrashingReplicant::~CrashingReplicant()
{}

BArchivable* CrashingReplicant::Instantiate(BMessage*)
{
	abort();
}

// No view: a shelf that made one before refusing it would die here.
class ShelfTestLooper : public BLooper {
public:
	ShelfTestLooper(BMessage* archive);
	static BArchivable* Instantiate(BMessage* archive);
};

ShelfTestLooper::ShelfTestLooper(BMessage* archive) : BLooper(archive)
{
	abort();
}

BArchivable* ShelfTestLooper::Instantiate(BMessage* archive)
{
	return new ShelfTestLooper(archive);
}
