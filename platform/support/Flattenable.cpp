#include <Flattenable.h>

BFlattenable::~BFlattenable()
{}

bool BFlattenable::AllowsTypeCode(type_code code) const
{
	return code == TypeCode();
}

// Room for a later minor version.
void BFlattenable::_ReservedFlattenable1()
{}
void BFlattenable::_ReservedFlattenable2()
{}
void BFlattenable::_ReservedFlattenable3()
{}
