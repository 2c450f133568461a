/*
 * Reads the current specifier of a scripting message, matches it against a property table and
 * builds the reply. A PropertyRequest carries the state between these steps: a lookup uses its
 * form and property, an answer fills its reply, and Send() passes that reply back.
 */
#include "app/PropertyTable.h"

#include <AppDefs.h>
#include <Errors.h>
#include <Handler.h>

#include "app/Scripting.h"

#include <type_traits>

namespace BPrivate {

// No destructor runs for a table at the process's end.
static_assert(std::is_trivially_destructible_v<PropertyTable<BHandler>>);

PropertyRequest::PropertyRequest(BMessage* request)
	: message(request), index(-1), form(B_NO_SPECIFIER), property(NULL), reply(B_REPLY)
{
	// A message without a current specifier ends up with a NULL property, for which
	// find_property() returns -1, so no entry takes it.
	if (message == NULL || message->GetCurrentSpecifier(&index, &specifier, &form, &property) != B_OK) {
		property = NULL;
		form = B_NO_SPECIFIER;
	}
}

PropertyRequest::PropertyRequest(
	BMessage* request, int32 currentIndex, BMessage* currentSpecifier, int32 currentForm, const char* currentProperty)
	: message(request), index(currentIndex), form(currentForm), property(currentProperty), reply(B_REPLY)
{
	if (currentSpecifier != NULL)
		specifier = *currentSpecifier;
}

bool PropertyRequest::Pop()
{
	message->PopSpecifier();
	property = NULL;
	form = B_NO_SPECIFIER;
	specifier.MakeEmpty();
	// A negative index counts as nothing left, even when the call itself succeeds.
	if (message->GetCurrentSpecifier(&index, &specifier, &form, &property) != B_OK || index < 0) {
		property = NULL;
		form = B_NO_SPECIFIER;
		return false;
	}
	return true;
}

status_t PropertyRequest::Refuse(status_t error, const char* text)
{
	// Assigning a fresh message drops whatever an answer had already put into the reply. The
	// "error" added next also makes Send() keep this code instead of its status.
	reply = BMessage(B_MESSAGE_NOT_UNDERSTOOD);
	reply.AddInt32("error", error);
	if (text != NULL)
		reply.AddString("message", text);
	return error;
}

void PropertyRequest::Send(status_t status)
{
	if (!reply.HasInt32("error"))
		reply.AddInt32("error", status);
	send_scripting_reply(message, &reply);
}

int32 find_property(const property_info* table, BMessage* message, int32 form, const char* property)
{
	if (table == NULL || message == NULL || property == NULL)
		return -1;
	// BPropertyInfo wants a non-const table but leaves it to the caller, as its free-on-delete
	// argument defaults to false.
	BPropertyInfo info(const_cast<property_info*>(table));
	int32 found = info.FindMatch(message, 0, NULL, form, property);
	return found >= 0 ? found : -1;
}

status_t add_suite(BMessage* data, const char* suite, const property_info* table)
{
	if (data == NULL || suite == NULL)
		return B_BAD_VALUE;
	status_t status = data->AddString("suites", suite);
	BPropertyInfo info(const_cast<property_info*>(table));
	if (status == B_OK)
		status = data->AddFlat("messages", &info);
	return status;
}

} // namespace BPrivate
