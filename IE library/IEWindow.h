#pragma once

#include <List.h>
#include <Window.h>

class BMessage;
class BView;
struct font_height;

// Default "designfsize": the plain font's ascent plus descent where the
// layouts were drawn.
#define IE_DEFAULT_DESIGN_FONT_SIZE 11.9873046875f

// A window built from a layout archive in the program's resources, rescaled
// to the plain font, started at once and registered with the resource
// handler; it quits its dependants with it.
class IEWindow : public BWindow {
public:
	IEWindow(char* name);
	IEWindow(const char* name);
	virtual ~IEWindow();

	virtual void Quit();
	virtual bool QuitRequested();
	virtual void Show();

	virtual void UpdateAllViews(BView* parent);
	virtual void UpdateAllVariables(BView* parent);
	virtual void UpdateView(char* name);
	virtual void UpdateVariable(char* name);
	virtual void SetViewVariable(char* name, void* variable, const char* text);

	// The rescaled layout, or the fallback archive; owned by the caller.
	static BMessage* FindWindowResource(char* name);
	void AddDependantWindow(BWindow* window);
	// A factor below 0.001 is computed from the plain font.
	static BMessage* RescaleArchive(BMessage* archive, float factor);
	// The factor for a font of these metrics, or 0 when the archive is to be
	// left as it is.
	static float RescaleFactor(const font_height& height, const BMessage* archive);

private:
	// The layout the window is built from: the rescaled one, with the
	// platform's archived size limits taken by the same factor.
	static BMessage* _LayoutFor(const char* name);
	// The factor the layout was rescaled by, 1 when it was left alone.
	static float _LayoutFactor(const BMessage* archive);
	void _Init(const char* name);
	// The by-name operations share their lookup.
	class IEVariableHandler* _HandlerNamed(const char* name);

	BList* fDependants;
	char* fResourceName;
};
