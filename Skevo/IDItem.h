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
