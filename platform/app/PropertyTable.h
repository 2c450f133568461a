#pragma once

#include <Message.h>
#include <PropertyInfo.h>

#include <initializer_list>
#include <vector>

class BHandler;

namespace BPrivate {

// A scripting request as the handler that takes it sees it: its current
// specifier, and the reply an answer fills.
struct B_PRIVATE_EXPORT PropertyRequest {
	explicit PropertyRequest(BMessage* request);
	// What ResolveSpecifier() was given.
	PropertyRequest(BMessage* request, int32 currentIndex, BMessage* currentSpecifier, int32 currentForm,
		const char* currentProperty);

	// Takes the specifier off and reads the next one: false when none is
	// left.
	bool Pop();
	// The reply becomes a refusal: B_MESSAGE_NOT_UNDERSTOOD with "error"
	// and, when given, "message". Returns the error.
	status_t Refuse(status_t error, const char* text);
	// Sends the reply, with status as its "error" unless it has one.
	void Send(status_t status);

	BMessage* message;
	// The current specifier's place in the stack (0 is the first added:
	// the property asked for), its form and its property.
	int32 index;
	BMessage specifier;
	int32 form;
	const char* property;
	BMessage reply;
};

// The first entry of the table (ended by an entry without a name) that
// takes the message's command at that form of the property; -1 when none.
B_PRIVATE_EXPORT int32 find_property(const property_info* table, BMessage* message, int32 form, const char* property);
// Adds the suite's name and its table to a reply of suites: B_BAD_VALUE
// without one.
B_PRIVATE_EXPORT status_t add_suite(BMessage* data, const char* suite, const property_info* table);

// A handler's scripting properties: each entry of the table its suite shows,
// with what answers it. An entry has an answer, which fills the reply or
// refuses the request, or a lead, which finds the handler that takes the
// request further and pops the specifier (NULL when it refused), or neither:
// the handler itself takes the request and something else answers it.
//
// A handler resolves with Resolve() and answers in MessageReceived() with
// Answer(), and hands on to its base class what neither takes. A table is
// made once and never goes: a thread that answers a request while the
// process ends never meets one destroyed.
template <class Handler>
class PropertyTable {
public:
	using AnswerFunction = status_t (*)(Handler* handler, PropertyRequest& request);
	using LeadFunction = BHandler* (*)(Handler* handler, PropertyRequest& request);

	struct Entry {
		property_info info;
		AnswerFunction answer = NULL;
		LeadFunction lead = NULL;
	};

	PropertyTable(std::initializer_list<Entry> entries) : fTable(new Table)
	{
		for (const Entry& entry : entries)
			_Add(entry.info, entry.answer, entry.lead);
		fTable->info.push_back(property_info());
	}

	// Also lists another table's entries, after its own, which this one
	// takes but leaves to what answers them there.
	template <class Other>
	PropertyTable(std::initializer_list<Entry> entries, const PropertyTable<Other>& listed) : fTable(new Table)
	{
		for (const Entry& entry : entries)
			_Add(entry.info, entry.answer, entry.lead);
		for (const property_info* info = listed.Info(); info->name != NULL; info++)
			_Add(*info, NULL, NULL);
		fTable->info.push_back(property_info());
	}

	// Whether an entry takes the request at this specifier; *target is
	// then the handler that takes it further, NULL when it was refused.
	bool Resolve(Handler* handler, BMessage* message, int32 index, BMessage* specifier, int32 form,
		const char* property, BHandler** target) const
	{
		int32 found = message != NULL ? find_property(Info(), message, form, property) : -1;
		if (found < 0)
			return false;
		LeadFunction lead = fTable->leads[size_t(found)];
		if (lead == NULL) {
			*target = handler;
			return true;
		}
		PropertyRequest request(message, index, specifier, form, property);
		*target = lead(handler, request);
		return true;
	}

	// Answers the request at its current specifier into its reply: false
	// when no entry with an answer takes it.
	bool Answer(Handler* handler, PropertyRequest& request, status_t* status) const
	{
		int32 found = find_property(Info(), request.message, request.form, request.property);
		if (found < 0 || fTable->answers[size_t(found)] == NULL)
			return false;
		*status = fTable->answers[size_t(found)](handler, request);
		return true;
	}

	// Answers the message and sends the reply: false, with nothing sent,
	// when no entry with an answer takes it.
	bool Answer(Handler* handler, BMessage* message) const
	{
		if (message == NULL)
			return false;
		PropertyRequest request(message);
		status_t status;
		if (!Answer(handler, request, &status))
			return false;
		request.Send(status);
		return true;
	}

	status_t AddSuite(BMessage* data, const char* suite) const { return add_suite(data, suite, Info()); }

	const property_info* Info() const { return fTable->info.data(); }

private:
	struct Table {
		// Ends with an entry without a name.
		std::vector<property_info> info;
		std::vector<AnswerFunction> answers;
		std::vector<LeadFunction> leads;
	};

	PropertyTable(const PropertyTable&) = delete;
	PropertyTable& operator=(const PropertyTable&) = delete;

	void _Add(const property_info& info, AnswerFunction answer, LeadFunction lead)
	{
		fTable->info.push_back(info);
		fTable->answers.push_back(answer);
		fTable->leads.push_back(lead);
	}

	Table* fTable;
};

} // namespace BPrivate
