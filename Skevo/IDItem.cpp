/*
 * Builds a top-level, expanded string item that carries an id.
 */
#include "IDItem.h"

IDItem::IDItem(const char* text, int32 id) : BStringItem(text, 0, true), fID(id)
{}

IDItem::~IDItem()
{}
