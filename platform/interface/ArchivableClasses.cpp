#include "interface/ArchivableClasses.h"

#include <Alert.h>
#include <Box.h>
#include <Button.h>
#include <Control.h>
#include <Dragger.h>
#include <ListItem.h>
#include <ListView.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <StringView.h>
#include <View.h>
#include <Window.h>

namespace BPrivate {

// Archives name their classes only as text; naming each Instantiate here
// links the class into every program that builds views from archives, so
// instantiate_object finds it even when the program's code never names it.
const instantiation_func* archivable_interface_classes()
{
	static const instantiation_func kClasses[] = {
		&BView::Instantiate,
		&BWindow::Instantiate,
		&BControl::Instantiate,
		&BButton::Instantiate,
		&BBox::Instantiate,
		&BStringView::Instantiate,
		&BListItem::Instantiate,
		&BStringItem::Instantiate,
		&BListView::Instantiate,
		&BScrollBar::Instantiate,
		&BScrollView::Instantiate,
		&BMenuItem::Instantiate,
		&BSeparatorItem::Instantiate,
		&BMenu::Instantiate,
		&BMenuBar::Instantiate,
		&BPopUpMenu::Instantiate,
		&BMenuField::Instantiate,
		&BAlert::Instantiate,
		&BDragger::Instantiate,
		NULL,
	};
	return kClasses;
}

void add_archived_children(const BMessage* archive, const std::function<void(BView*)>& add)
{
	BMessage child;
	for (int32 i = 0; archive->FindMessage("_views", i, &child) == B_OK; i++) {
		BArchivable* object = instantiate_object(&child);
		BView* view = dynamic_cast<BView*>(object);
		if (view == NULL) {
			delete object;
			continue;
		}
		add(view);
	}
}

} // namespace BPrivate
