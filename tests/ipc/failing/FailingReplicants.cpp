// The replicant library of a program whose replicants fail every way a
// writer's can: one that crashes or hangs in its Draw() at a chosen time,
// and classes with the usual mistakes about Instantiate.

#include <Looper.h>
#include <Message.h>
#include <OS.h>
#include <View.h>

#include <cstdint>

namespace {

const char* const kSignature = "application/x-vnd.test-failing-replicants";
const uint32 kDrawAgain = 'drwA';

} // namespace

// Draws itself again and again; at the Draw() its archive names in
// "crash_at_draw" it crashes, at the one in "hang_at_draw" it never returns.
class TroubleView : public BView {
public:
	TroubleView(BMessage* archive)
		: BView(archive),
		  fDraws(0),
		  fCrashAt(archive->GetInt32("crash_at_draw", 0)),
		  fHangAt(archive->GetInt32("hang_at_draw", 0))
	{}
	~TroubleView() override;

	static BArchivable* Instantiate(BMessage* archive);

	status_t Archive(BMessage* into, bool deep = true) const override
	{
		status_t status = BView::Archive(into, deep);
		if (status == B_OK && fCrashAt > 0)
			status = into->AddInt32("crash_at_draw", fCrashAt);
		if (status == B_OK && fHangAt > 0)
			status = into->AddInt32("hang_at_draw", fHangAt);
		if (status == B_OK)
			status = into->AddString("add_on", kSignature);
		return status;
	}

	void Draw(BRect) override
	{
		fDraws++;
		if (fDraws == fCrashAt) {
			// An address no process maps: a real fault, which no checker
			// of the build turns into an exit of its own first.
			volatile int* nowhere = reinterpret_cast<volatile int*>(uintptr_t(fCrashAt) * 64);
			*nowhere = 1;
		}
		while (fDraws == fHangAt)
			snooze(1000000);
		SetHighColor(200, 40, 160);
		FillRect(Bounds());
		if (Looper() != NULL)
			Looper()->PostMessage(kDrawAgain, this);
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == kDrawAgain) {
			// A little later: each draw is a frame of its own.
			snooze(20000);
			Invalidate();
			return;
		}
		BView::MessageReceived(message);
	}

private:
	int32 fDraws;
	int32 fCrashAt;
	int32 fHangAt;
};

TroubleView::~TroubleView()
{}

BArchivable* TroubleView::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "TroubleView"))
		return NULL;
	return new TroubleView(archive);
}

// No Instantiate at all.
class NoInstantiateView : public BView {
public:
	NoInstantiateView(BMessage* archive) : BView(archive) {}
	~NoInstantiateView() override;
};

NoInstantiateView::~NoInstantiateView()
{}

// Defined inside the class and never called here: never emitted.
class InlineInstantiateView : public BView {
public:
	InlineInstantiateView(BMessage* archive) : BView(archive) {}
	~InlineInstantiateView() override;
	static BArchivable* Instantiate(BMessage* archive) { return new InlineInstantiateView(archive); }
};

InlineInstantiateView::~InlineInstantiateView()
{}

// Defined, but hidden from the loader.
class HiddenInstantiateView : public BView {
public:
	HiddenInstantiateView(BMessage* archive) : BView(archive) {}
	~HiddenInstantiateView() override;
	__attribute__((visibility("hidden"))) static BArchivable* Instantiate(BMessage* archive);
};

HiddenInstantiateView::~HiddenInstantiateView()
{}

BArchivable* HiddenInstantiateView::Instantiate(BMessage* archive)
{
	return new HiddenInstantiateView(archive);
}

// Takes the wrong parameter.
class ConstInstantiateView : public BView {
public:
	ConstInstantiateView(BMessage* archive) : BView(archive) {}
	~ConstInstantiateView() override;
	static BArchivable* Instantiate(const BMessage* archive);
};

ConstInstantiateView::~ConstInstantiateView()
{}

BArchivable* ConstInstantiateView::Instantiate(const BMessage* archive)
{
	return new ConstInstantiateView(const_cast<BMessage*>(archive));
}

// Checks its archive against another class's name, so it makes nothing.
class NothingView : public BView {
public:
	NothingView(BMessage* archive) : BView(archive) {}
	~NothingView() override;
	static BArchivable* Instantiate(BMessage* archive);
};

NothingView::~NothingView()
{}

BArchivable* NothingView::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "NotThisView"))
		return NULL;
	return new NothingView(archive);
}
