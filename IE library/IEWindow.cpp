/*
 * Builds a window from a flattened layout message in the program's resources, scaled to the plain
 * font, or from a small fallback archive when no usable layout is found. The constructors pass the
 * scaled archive to BWindow, then _Init starts the thread, applies the layout's extra fields and
 * registers the window; Quit undoes the registration. Show and QuitRequested walk the view tree,
 * calling UpdateView and UpdateVariable on the views that implement IEVariableHandler.
 */
#include "IEWindow.h"

#include "IEResourceHandler.h"
#include "IEVariableHandler.h"

#include <Font.h>
#include <Message.h>
#include <Messenger.h>
#include <Screen.h>
#include <View.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

enum { IE_CENTER_WINDOW = 0x1 };

constexpr uint32 kLayoutType = 'ARCV';
constexpr size_t kFallbackTitleLength = 127;

BMessage* fallback_archive(const char* name)
{
	char title[kFallbackTitleLength + 1];
	snprintf(title, sizeof(title), "Window \"%s\" not found in resources!", name != NULL ? name : "");
	BMessage* archive = new BMessage;
	BWindow* window = new BWindow(BRect(32, 32, 400, 64), title, B_TITLED_WINDOW, 0, 0);
	window->Archive(archive, true);
	// Never shown nor run: quitting it deletes it at once.
	if (window->Lock())
		window->Quit();
	return archive;
}

float scaled(double factor, float coordinate)
{
	// The fraction is kept: 10 at a factor of 1.5 becomes 15.5.
	return static_cast<float>(factor * static_cast<double>(coordinate) + 0.5);
}

} // namespace

// The temporary unique_ptr lasts until BWindow's constructor has returned, then frees the archive.
IEWindow::IEWindow(char* name) : BWindow(std::unique_ptr<BMessage>(_LayoutFor(name)).get())
{
	_Init(name);
}

IEWindow::IEWindow(const char* name) : BWindow(std::unique_ptr<BMessage>(_LayoutFor(name)).get())
{
	_Init(name);
}

// A window grows with the font as its views do: limits that held it at its
// designed size would cut off what the larger views show.
BMessage* IEWindow::_LayoutFor(const char* name)
{
	BMessage* archive = FindWindowResource(const_cast<char*>(name));
	// RescaleArchive leaves designfsize alone, so a rescaled layout still yields the factor it was
	// scaled by.
	float factor = _LayoutFactor(archive);
	float limit;
	for (int32 i = 0; factor != 1 && archive->FindFloat("_sizel", i, &limit) == B_OK; i++)
		archive->ReplaceFloat("_sizel", i, limit * factor);
	return archive;
}

float IEWindow::_LayoutFactor(const BMessage* archive)
{
	font_height height;
	be_plain_font->GetHeight(&height);
	float factor = RescaleFactor(height, archive);
	return factor != 0 ? factor : 1;
}

void IEWindow::_Init(const char* name)
{
	// Both members are set before the early return, because the destructor uses them in either
	// case.
	fDependants = new BList(20);
	fResourceName = strdup(name != NULL ? name : "");

	// The application is already shutting down.
	if (resourcehandler == NULL || resourcehandler->Error() != 0)
		return;

	Run();

	// The copy given to BWindow is already freed, so the layout is looked up again for the fields
	// read here.
	std::unique_ptr<BMessage> archive(FindWindowResource(fResourceName));
	if (Lock()) {
		if ((archive->FindInt32("IEflags") & IE_CENTER_WINDOW) != 0) {
			BRect screen = BScreen(this).Frame();
			BRect frame = Frame();
			MoveTo(((screen.right - screen.left) - (frame.right - frame.left)) * 0.5f,
				((screen.bottom - screen.top) - (frame.bottom - frame.top)) * 0.5f);
		}
		// RescaleArchive changes only frames, so these limits are still at design size and take
		// the factor here: 200 at 1.5 becomes 300.
		if (archive->HasFloat("minWidth")) {
			float factor = _LayoutFactor(archive.get());
			SetSizeLimits(archive->FindFloat("minWidth") * factor, archive->FindFloat("maxWidth") * factor,
				archive->FindFloat("minHeight") * factor, archive->FindFloat("maxHeight") * factor);
		}
		Unlock();
	}

	resourcehandler->AddToWindowList(this);
}

IEWindow::~IEWindow()
{
	for (int32 i = 0; i < fDependants->CountItems(); i++)
		delete static_cast<BMessenger*>(fDependants->ItemAt(i));
	delete fDependants;
	free(fResourceName);
}

BMessage* IEWindow::FindWindowResource(char* name)
{
	size_t size = 0;
	void* data = resourcehandler != NULL ? resourcehandler->FindResource(name, kLayoutType, &size) : NULL;
	if (data != NULL) {
		BMessage* archive = new BMessage;
		status_t status = archive->Unflatten(static_cast<const char*>(data), ssize_t(size));
		free(data);
		if (status == B_OK)
			return RescaleArchive(archive, 0);
		// A resource that does not unflatten ends like a missing one, in the fallback, so callers
		// get a message either way.
		delete archive;
	}
	return fallback_archive(name);
}

float IEWindow::RescaleFactor(const font_height& height, const BMessage* archive)
{
	float fontSize = height.ascent + height.descent;
	float designSize = IE_DEFAULT_DESIGN_FONT_SIZE;
	if (archive->HasFloat("designfsize"))
		archive->FindFloat("designfsize", &designSize);
	// A font 18 high over the default design size gives about 1.502, returned as about 1.547; one
	// 12 high gives about 1.001 and returns 0.
	float ratio = fontSize / designSize;
	if (ratio > 0.99f && ratio < 1.01f)
		return 0;
	return static_cast<float>(static_cast<double>(ratio) * 1.03);
}

BMessage* IEWindow::RescaleArchive(BMessage* archive, float factor)
{
	if (archive == NULL)
		return NULL;
	if (factor < 0.001f) {
		font_height height;
		be_plain_font->GetHeight(&height);
		factor = RescaleFactor(height, archive);
		if (factor == 0)
			return archive;
	}

	BRect frame;
	if (archive->FindRect("_frame", &frame) == B_OK) {
		archive->ReplaceRect("_frame",
			BRect(scaled(factor, frame.left), scaled(factor, frame.top), scaled(factor, frame.right),
				scaled(factor, frame.bottom)));
	}
	BMessage child;
	for (int32 i = 0; archive->FindMessage("_views", i, &child) == B_OK; i++) {
		// The children get the factor already chosen, not 0, so that a designfsize of their own
		// cannot scale them differently.
		RescaleArchive(&child, factor);
		// The child is a copy, so the change must be written back.
		archive->ReplaceMessage("_views", i, &child);
	}
	return archive;
}

void IEWindow::AddDependantWindow(BWindow* window)
{
	if (!Lock())
		return;
	// A messenger, unlike a plain pointer, can tell later that the window has gone.
	fDependants->AddItem(new BMessenger(NULL, window));
	Unlock();
}

void IEWindow::Show()
{
	UpdateAllViews(NULL);
	BWindow::Show();
}

bool IEWindow::QuitRequested()
{
	UpdateAllVariables(NULL);
	return true;
}

void IEWindow::Quit()
{
	for (int32 i = 0; i < fDependants->CountItems(); i++) {
		BMessenger* messenger = static_cast<BMessenger*>(fDependants->ItemAt(i));
		BLooper* looper = NULL;
		if (messenger->IsValid())
			messenger->Target(&looper);
		// Lock fails if the window went in the meantime; after Quit there is nothing left to
		// unlock.
		if (looper != NULL && looper->Lock())
			looper->Quit();
	}
	for (int32 i = 0; i < fDependants->CountItems(); i++)
		delete static_cast<BMessenger*>(fDependants->ItemAt(i));
	// Emptied because the destructor deletes whatever messengers are still listed.
	fDependants->MakeEmpty();

	if (resourcehandler != NULL)
		resourcehandler->RemoveFromWindowList(this);
	// This deletes the window, so no member may be touched after it.
	BWindow::Quit();
}

// The view and variable walks. Each level takes the window's lock again; the
// lock is recursive for its holder.

void IEWindow::UpdateAllViews(BView* parent)
{
	if (!Lock())
		return;
	for (int32 i = 0; i < (parent != NULL ? parent->CountChildren() : CountChildren()); i++) {
		BView* child = parent != NULL ? parent->ChildAt(i) : ChildAt(i);
		// IEVariableHandler is no BView, so this cast crosses to a sibling base and gives NULL for
		// views without it.
		if (IEVariableHandler* handler = dynamic_cast<IEVariableHandler*>(child))
			handler->UpdateView();
		if (child != NULL && child->CountChildren() > 0)
			UpdateAllViews(child);
	}
	Unlock();
}

void IEWindow::UpdateAllVariables(BView* parent)
{
	if (!Lock())
		return;
	for (int32 i = 0; i < (parent != NULL ? parent->CountChildren() : CountChildren()); i++) {
		BView* child = parent != NULL ? parent->ChildAt(i) : ChildAt(i);
		if (IEVariableHandler* handler = dynamic_cast<IEVariableHandler*>(child))
			handler->UpdateVariable();
		if (child != NULL && child->CountChildren() > 0)
			UpdateAllVariables(child);
	}
	Unlock();
}

IEVariableHandler* IEWindow::_HandlerNamed(const char* name)
{
	// An unknown name and a view that is no handler both give NULL, and the callers then do
	// nothing.
	return dynamic_cast<IEVariableHandler*>(FindView(name));
}

void IEWindow::UpdateView(char* name)
{
	if (!Lock())
		return;
	if (IEVariableHandler* handler = _HandlerNamed(name))
		handler->UpdateView();
	Unlock();
}

void IEWindow::UpdateVariable(char* name)
{
	if (!Lock())
		return;
	if (IEVariableHandler* handler = _HandlerNamed(name))
		handler->UpdateVariable();
	Unlock();
}

void IEWindow::SetViewVariable(char* name, void* variable, const char* text)
{
	if (!Lock())
		return;
	if (IEVariableHandler* handler = _HandlerNamed(name))
		handler->SetVariable(variable, text);
	Unlock();
}
