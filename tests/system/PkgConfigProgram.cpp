// A program that KitTest builds with `pkg-config --cflags --libs replicants`
// and nothing else: a view class of its own is archived and made again by
// instantiate_object, which finds its Instantiate in this executable, and
// shown in a window. It prints the words the copy carries.

#include <Application.h>
#include <Message.h>
#include <View.h>
#include <Window.h>

#include <cstdio>
#include <string>

class Greeting : public BView {
public:
	Greeting(BRect frame, const char* words) : BView(frame, "Greeting", B_FOLLOW_NONE, B_WILL_DRAW), fWords(words) {}
	Greeting(BMessage* archive) : BView(archive), fWords(archive->GetString("words", "")) {}

	static BArchivable* Instantiate(BMessage* archive);

	status_t Archive(BMessage* into, bool deep = true) const override
	{
		status_t status = BView::Archive(into, deep);
		return status == B_OK ? into->AddString("words", fWords.c_str()) : status;
	}

	const char* Words() const { return fWords.c_str(); }

private:
	std::string fWords;
};

BArchivable* Greeting::Instantiate(BMessage* archive)
{
	return validate_instantiation(archive, "Greeting") ? new Greeting(archive) : NULL;
}

int main()
{
	BApplication application("application/x-vnd.test-PkgConfigProgram");
	Greeting greeting(BRect(0, 0, 99, 19), "hello from pkg-config");
	BMessage archive;
	if (greeting.Archive(&archive) != B_OK)
		return 1;
	Greeting* copy = dynamic_cast<Greeting*>(instantiate_object(&archive));
	if (copy == NULL) {
		fprintf(stderr, "no Greeting made from its archive\n");
		return 1;
	}
	BWindow* window = new BWindow(BRect(10, 10, 129, 49), "Greeting", B_TITLED_WINDOW, 0);
	window->AddChild(copy);
	window->Show();
	printf("%s\n", copy->Words());
	application.PostMessage(B_QUIT_REQUESTED);
	application.Run();
	return 0;
}
