/*
 * By default, an object accepts only its own type code.
 */
#include <Flattenable.h>

BFlattenable::~BFlattenable()
{}

bool BFlattenable::AllowsTypeCode(type_code code) const
{
	return code == TypeCode();
}
