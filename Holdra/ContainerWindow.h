#pragma once

#include "IEWindow.h"

class BButton;
class BPositionIO;
class BShelf;
class BView;
class TPreferences;

// Holdra's window: a drop zone with a tiled picture and a shelf that keeps
// its replicants in the backing store, and two buttons that end the run
// keeping the replicants or emptying the store.
class ContainerWindow : public IEWindow {
public:
	// The stream is the backing store, or NULL; the application owns it.
	ContainerWindow(BPositionIO* stream);
	virtual ~ContainerWindow();

	virtual void MessageReceived(BMessage* message);
	// Asks the application to quit and deletes the shelf, which writes the
	// store; always true.
	virtual bool QuitRequested();
	virtual void MenusBeginning();

	void CreateViewBitmap();
	void GetPrefs();
	void SetPrefs();
	void EnableTestButton(bool enabled);
	void EnableRemoveButton(bool enabled);

private:
	BShelf* fShelf;
	BPositionIO* fStream;
	BView* fContainerView;
	BButton* fRemoveButton;
	BButton* fTestButton;
	TPreferences* fPrefs;
};
