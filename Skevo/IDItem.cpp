#include "IDItem.h"

IDItem::IDItem(const char* text, int32 id) : BStringItem(text, 0, true), fID(id)
{}

IDItem::~IDItem()
{}

bool match_id(BListItem* item, void* data)
{
	match_info* info = static_cast<match_info*>(data);
	if (static_cast<IDItem*>(item)->ID() != info->id)
		return false;
	info->found = true;
	return true;
}
