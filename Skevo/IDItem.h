#pragma once

#include <ListItem.h>

// A line of a list that remembers the id of what it shows: a replicant's id
// in the replicant list, an image's id in the library list.
class IDItem : public BStringItem {
public:
	IDItem(const char* text, int32 id);
	virtual ~IDItem();

	int32 ID() const { return fID; }

private:
	int32 fID;
};

// What match_id looks for, and whether it found it.
struct match_info {
	int32 id;
	bool found;
};

// For DoForEach over a list of IDItems with a match_info: ends the walk at
// the item with that id.
bool match_id(BListItem* item, void* data);
