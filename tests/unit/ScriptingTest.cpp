/*
 * Sends scripting requests to running loopers and checks the answers, then tests property tables
 * and status names on their own. Specifiers are read from the last one added back to the first, so
 * a request adds the innermost property first and its container last. In the fixture a request
 * enters at the Gateway, which pops its specifier and hands over to the Catalog in a second
 * looper. The Catalog picks an Item and pops again, and the Item answers from MessageReceived. The
 * application tests run BApplication on the test thread, so their requests come from a client
 * thread that also ends the run.
 */
#include <AppDefs.h>
#include <Application.h>
#include <Errors.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <PropertyInfo.h>

#include "TestEnvironment.h"
#include "app/LooperPrivate.h"
#include "app/Scripting.h"
#include "support/StatusName.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// In microseconds, so five seconds. Requests use it twice: once for delivery and once for the
// reply.
constexpr bigtime_t kTimeout = 5000000;
const char kSignature[] = "application/x-vnd.test-scripting";

// Gives NULL once the specifiers have been popped or when none were sent, which the handlers below
// take as a request for the object itself.
const char* current_property_of(BMessage* message)
{
	int32 index;
	// Preset, so a call that succeeds without finding a property still yields NULL.
	const char* property = NULL;
	if (message->GetCurrentSpecifier(&index, NULL, NULL, &property) != B_OK)
		return NULL;
	return property;
}

// Adds the "error" field that the tests look for on success. They read it with -1 as the default,
// so a reply without the field does not pass for B_OK.
void reply_with(BMessage* request, BMessage* reply)
{
	reply->AddInt32("error", B_OK);
	request->SendReply(reply);
}

// A leaf: "Value" to get and set, and "Poke", which it lists but never
// handles, so a request for it runs off the end of the chain.
property_info kItemProperties[] = {
	{"Value", {B_GET_PROPERTY, B_SET_PROPERTY}, {B_DIRECT_SPECIFIER}, "The item's number.", 0, {B_INT32_TYPE}, {}, {}},
	{"Poke", {B_EXECUTE_PROPERTY}, {B_DIRECT_SPECIFIER}, NULL, 0, {}, {}, {}}, {}};

// ResolveSpecifier accepts what the table lists, while MessageReceived answers only "Value".
// "Poke" passes the first and falls through the second to BHandler, which is how the test reaches
// the error for a listed but unhandled property.
class Item : public BHandler {
public:
	Item(const char* name, int32 id, int32 value) : BHandler(name), fId(id), fValue(value) {}

	// Returns this without popping, so the specifier stays current and MessageReceived can still
	// read the property name from it.
	BHandler* ResolveSpecifier(
		BMessage* message, int32 index, BMessage* specifier, int32 form, const char* property) override
	{
		BPropertyInfo info(kItemProperties);
		// The match is an index into the table, and 0 is a valid one: it stands for "Value". Only
		// a negative number means no match.
		if (info.FindMatch(message, index, specifier, form, property) >= 0)
			return this;
		return BHandler::ResolveSpecifier(message, index, specifier, form, property);
	}

	void MessageReceived(BMessage* message) override
	{
		const char* property = current_property_of(message);
		if (property != NULL && strcmp(property, "Value") == 0) {
			BMessage reply(B_REPLY);
			if (message->what == B_GET_PROPERTY) {
				reply.AddInt32("result", fValue);
				reply_with(message, &reply);
				return;
			}
			// The new number goes straight into fValue. A set request without an int32 "data"
			// fails this test and falls through to BHandler, which reports the error.
			if (message->what == B_SET_PROPERTY && message->FindInt32("data", &fValue) == B_OK) {
				reply_with(message, &reply);
				return;
			}
		}
		BHandler::MessageReceived(message);
	}

	// Adds its own suite and table before calling the base class, which puts the most derived
	// entry at index 0. EveryHandlerAnswersForItself relies on that order.
	status_t GetSupportedSuites(BMessage* data) override
	{
		data->AddString("suites", "suite/x-vnd.test-item");
		BPropertyInfo info(kItemProperties);
		data->AddFlat("messages", &info);
		return BHandler::GetSupportedSuites(data);
	}

	// Matched by ID specifiers and independent of the position in the catalog: "alpha" has ID 40
	// but index 0.
	int32 fId;
	int32 fValue;
};

// The first entry has an empty command list and so takes any command, since the command is meant
// for the item further down the chain. The extra numbers 0 and 1 tell the two "Item" entries
// apart. Ranges are in neither list of forms, so they are refused.
property_info kCatalogProperties[] = {
	{"Item", {}, {B_INDEX_SPECIFIER, B_REVERSE_INDEX_SPECIFIER, B_NAME_SPECIFIER, B_ID_SPECIFIER}, NULL, 0, {}, {}, {}},
	{"Item", {B_COUNT_PROPERTIES}, {B_DIRECT_SPECIFIER}, NULL, 1, {B_INT32_TYPE}, {}, {}}, {}};

// Finds its items by each specifier form, as a shelf finds replicants.
class Catalog : public BHandler {
public:
	Catalog() : BHandler("catalog") {}

	// There are three ways out for a listed request: this for a count, the item for a specifier
	// that finds one, or NULL after an error reply. Whatever the table does not list goes to
	// BHandler.
	BHandler* ResolveSpecifier(
		BMessage* message, int32 index, BMessage* specifier, int32 form, const char* property) override
	{
		BPropertyInfo info(kCatalogProperties);
		// Receives the extra number of the matching entry: 0 for a single item, 1 for the count.
		uint32 count = 0;
		if (info.FindMatch(message, index, specifier, form, property, &count) < 0)
			return BHandler::ResolveSpecifier(message, index, specifier, form, property);
		if (count == 1)
			return this;
		Item* found = Find(specifier, form);
		if (found == NULL) {
			// The reply must go out here, because returning NULL ends the delivery and no handler
			// would answer afterwards.
			BPrivate::reply_scripting_error(message, B_BAD_INDEX, "no such item");
			return NULL;
		}
		// Moves on to the specifier added before this one, such as "Value". Without the pop the
		// item would be asked to resolve "Item", which its table does not list.
		message->PopSpecifier();
		return found;
	}

	void MessageReceived(BMessage* message) override
	{
		const char* property = current_property_of(message);
		// The "Item" specifier was left in place by ResolveSpecifier, so it still tells what is to
		// be counted.
		if (message->what == B_COUNT_PROPERTIES && property != NULL && strcmp(property, "Item") == 0) {
			BMessage reply(B_REPLY);
			reply.AddInt32("result", int32(fItems.size()));
			reply_with(message, &reply);
			return;
		}
		BHandler::MessageReceived(message);
	}

	// Scans in order and returns the first match, or NULL. Reverse indexes count from 1 at the
	// end: with three items, reverse index 1 fits i = 2, since 3 - 2 = 1, and finds "gamma".
	Item* Find(BMessage* specifier, int32 form)
	{
		// The -1 stands for a missing number and matches no index, no reverse index and none of
		// the IDs in the fixture.
		int32 number = specifier->GetInt32(form == B_ID_SPECIFIER ? "id" : "index", -1);
		const char* name = specifier->GetString("name", "");
		for (size_t i = 0; i < fItems.size(); i++) {
			Item* item = fItems[i];
			if ((form == B_INDEX_SPECIFIER && int32(i) == number) ||
				(form == B_REVERSE_INDEX_SPECIFIER && int32(fItems.size() - i) == number) ||
				(form == B_NAME_SPECIFIER && strcmp(item->Name(), name) == 0) ||
				(form == B_ID_SPECIFIER && item->fId == number)) {
				return item;
			}
		}
		return NULL;
	}

	// Filled in SetUp before the looper runs and not changed afterwards. The list does not own the
	// items: TearDown deletes them through the back looper.
	std::vector<Item*> fItems;
};

// In the first looper: hands "Catalog" on to the catalog in the second.
class Gateway : public BHandler {
public:
	Gateway(BHandler* catalog) : BHandler("gateway"), fCatalog(catalog) {}

	BHandler* ResolveSpecifier(
		BMessage* message, int32 index, BMessage* specifier, int32 form, const char* property) override
	{
		if (strcmp(property, "Catalog") == 0 && form == B_DIRECT_SPECIFIER) {
			// Uses up "Catalog", so that the catalog starts with the "Item" specifier when the
			// resolving goes on in its looper.
			message->PopSpecifier();
			return fCatalog;
		}
		return BHandler::ResolveSpecifier(message, index, specifier, form, property);
	}

	// Belongs to the back looper, not to the gateway.
	BHandler* fCatalog;
};

// Puts the gateway alone in the front looper, and the catalog with its three items in the back
// one, so a chain has to cross from one looper to the other.
class ScriptingTest : public testing::Test {
protected:
	void SetUp() override
	{
		fFront = new BLooper("front");
		fBack = new BLooper("back");
		fCatalog = new Catalog;
		fBack->AddHandler(fCatalog);
		const struct {
			const char* name;
			int32 id;
			int32 value;
		} items[] = {{"alpha", 40, 100}, {"beta", 41, 101}, {"gamma", 42, 102}};
		for (const auto& entry : items) {
			Item* item = new Item(entry.name, entry.id, entry.value);
			fBack->AddHandler(item);
			fCatalog->fItems.push_back(item);
		}
		fGateway = new Gateway(fCatalog);
		fFront->AddHandler(fGateway);
		// The loopers start last, when the handlers and the item list are complete, so no request
		// can meet a half-built catalog.
		fFront->Run();
		fBack->Run();
	}

	void TearDown() override
	{
		for (BLooper* looper : {fFront, fBack}) {
			ASSERT_TRUE(looper->Lock());
			// Counts down because removing a handler shifts the ones behind it. The looper is in
			// its own list and must be skipped: Quit() deletes it.
			for (int32 i = looper->CountHandlers() - 1; i >= 0; i--) {
				BHandler* handler = looper->HandlerAt(i);
				if (handler != looper) {
					looper->RemoveHandler(handler);
					delete handler;
				}
			}
			looper->Quit();
		}
	}

	// Sends the request to the gateway with the catalog's specifier below
	// whatever the case added, and waits for the reply.
	BMessage Ask(BMessage request, bool throughCatalog = true)
	{
		if (throughCatalog)
			request.AddSpecifier("Catalog");
		BMessage reply;
		// A failed send is recorded but does not end the test. The caller then gets an empty
		// reply, which its own checks read through their defaults.
		EXPECT_EQ(BMessenger(fGateway).SendMessage(&request, &reply, kTimeout, kTimeout), B_OK);
		return reply;
	}

	BLooper* fFront;
	BLooper* fBack;
	Catalog* fCatalog;
	Gateway* fGateway;
};

// Adds "Value" before the item, so the item is resolved first. With the "Catalog" that Ask() adds
// last, the order of resolving is Catalog, Item, Value.
BMessage get_value_of(const std::function<void(BMessage*)>& addItemSpecifier)
{
	BMessage request(B_GET_PROPERTY);
	request.AddSpecifier("Value");
	addItemSpecifier(&request);
	return request;
}

TEST_F(ScriptingTest, EachSpecifierFormResolvesAcrossLoopers)
{
	struct Case {
		const char* name;
		std::function<void(BMessage*)> addSpecifier;
		int32 value;
	};
	const Case cases[] = {
		{"index", [](BMessage* m) { m->AddSpecifier("Item", int32(1)); }, 101},
		{"reverse index",
			[](BMessage* m) {
				// AddSpecifier() has no overload for a reverse index, so the specifier message is
				// built by hand.
				BMessage specifier(B_REVERSE_INDEX_SPECIFIER);
				specifier.AddString("property", "Item");
				specifier.AddInt32("index", 1);
				m->AddSpecifier(&specifier);
			},
			102},
		{"name", [](BMessage* m) { m->AddSpecifier("Item", "alpha"); }, 100},
		{"id", [](BMessage* m) { BPrivate::add_id_specifier(m, "Item", 42); }, 102},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		BMessage reply = Ask(get_value_of(test.addSpecifier));
		EXPECT_EQ(reply.what, uint32(B_REPLY));
		EXPECT_EQ(reply.GetInt32("error", -1), B_OK);
		EXPECT_EQ(reply.GetInt32("result", -1), test.value);
	}

	// Sets by name and reads back by index 1. Both must lead to the same item, "beta", for the 7
	// to come back.
	BMessage set(B_SET_PROPERTY);
	set.AddSpecifier("Value");
	set.AddSpecifier("Item", "beta");
	set.AddInt32("data", 7);
	EXPECT_EQ(Ask(set).GetInt32("error", -1), B_OK);
	EXPECT_EQ(Ask(get_value_of([](BMessage* m) { m->AddSpecifier("Item", int32(1)); })).GetInt32("result", -1), 7);

	BMessage count(B_COUNT_PROPERTIES);
	count.AddSpecifier("Item");
	EXPECT_EQ(Ask(count).GetInt32("result", -1), 3);
}

TEST_F(ScriptingTest, EveryHandlerAnswersForItself)
{
	// "Messenger" and "InternalName" are not in the item's table, so its ResolveSpecifier passes
	// them to BHandler, which answers them for the item.
	BMessage messenger(B_GET_PROPERTY);
	messenger.AddSpecifier("Messenger");
	messenger.AddSpecifier("Item", int32(2));
	BMessenger result;
	ASSERT_EQ(Ask(messenger).FindMessenger("result", &result), B_OK);
	EXPECT_EQ(result, BMessenger(fCatalog->fItems[2]));

	BMessage name(B_GET_PROPERTY);
	name.AddSpecifier("InternalName");
	name.AddSpecifier("Item", int32(0));
	EXPECT_STREQ(Ask(name).GetString("result", ""), "alpha");

	// Suites come from the handler the specifiers end at, most derived first.
	BMessage suites(B_GET_SUPPORTED_SUITES);
	suites.AddSpecifier("Item", "gamma");
	BMessage reply = Ask(suites);
	EXPECT_EQ(reply.GetInt32("error", -1), B_OK);
	EXPECT_STREQ(reply.FindString("suites", 0), "suite/x-vnd.test-item");
	EXPECT_STREQ(reply.FindString("suites", 1), "suite/vnd.Be-handler");
	BPropertyInfo table;
	ASSERT_EQ(reply.FindFlat("messages", 0, &table), B_OK);
	// "Value" and "Poke"; the empty entry that ends the table is not counted.
	ASSERT_EQ(table.CountProperties(), 2);
	EXPECT_STREQ(table.Properties()[0].name, "Value");
	EXPECT_EQ(table.Properties()[0].commands[1], uint32(B_SET_PROPERTY));

	// Without specifiers the handler addressed answers.
	BMessage direct(B_GET_SUPPORTED_SUITES);
	EXPECT_STREQ(Ask(direct, false).GetString("suites", ""), "suite/vnd.Be-handler");
}

TEST_F(ScriptingTest, ErrorsAreAnsweredWithAMessage)
{
	// throughCatalog is false where the request should fail at the gateway itself, without a
	// "Catalog" specifier on top.
	struct Case {
		const char* name;
		uint32 what;
		std::function<void(BMessage*)> addSpecifiers;
		bool throughCatalog;
		status_t error;
	};
	const Case cases[] = {
		{"unknown property of the first handler", B_GET_PROPERTY, [](BMessage* m) { m->AddSpecifier("Colour"); }, false,
			B_BAD_SCRIPT_SYNTAX},
		{"unknown property of the last handler", B_GET_PROPERTY,
			[](BMessage* m) {
				m->AddSpecifier("Colour");
				m->AddSpecifier("Item", int32(0));
			},
			true, B_BAD_SCRIPT_SYNTAX},
		{"no item at that index", B_GET_PROPERTY,
			[](BMessage* m) {
				m->AddSpecifier("Value");
				m->AddSpecifier("Item", int32(9));
			},
			true, B_BAD_INDEX},
		{"a range is refused", B_GET_PROPERTY,
			[](BMessage* m) {
				m->AddSpecifier("Value");
				// Two numbers make a range specifier, starting at 0 with a count of 2. The
				// catalog's table has no range form, so this ends in a syntax error and not in a
				// bad index.
				m->AddSpecifier("Item", 0, 2);
			},
			true, B_BAD_SCRIPT_SYNTAX},
		{"a command the property does not take", B_DELETE_PROPERTY,
			[](BMessage* m) {
				m->AddSpecifier("Value");
				m->AddSpecifier("Item", int32(0));
			},
			true, B_BAD_SCRIPT_SYNTAX},
		{"a listed property nobody handles", B_EXECUTE_PROPERTY,
			[](BMessage* m) {
				m->AddSpecifier("Poke");
				m->AddSpecifier("Item", int32(0));
			},
			true, B_BAD_SCRIPT_SYNTAX},
		{"specifiers used up before the command", B_GET_PROPERTY,
			[](BMessage* m) { m->AddSpecifier("Item", int32(0)); }, true, B_BAD_SCRIPT_SYNTAX},
		{"a specifier without a property", B_GET_PROPERTY,
			[](BMessage* m) {
				BMessage bad(B_DIRECT_SPECIFIER);
				m->AddSpecifier(&bad);
			},
			false, B_BAD_SCRIPT_SYNTAX},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		BMessage request(test.what);
		test.addSpecifiers(&request);
		BMessage reply = Ask(request, test.throughCatalog);
		EXPECT_EQ(reply.what, uint32(B_MESSAGE_NOT_UNDERSTOOD));
		// The default is B_OK here, so a reply that lacks the field fails the check.
		EXPECT_EQ(reply.GetInt32("error", B_OK), test.error) << BPrivate::status_name(reply.GetInt32("error", B_OK));
		EXPECT_STRNE(reply.GetString("message", ""), "");
	}
}

// Two loopers marked as windows, the way the interface kit marks them.
TEST(ScriptingApplicationTest, TheApplicationResolvesItsWindows)
{
	BApplication app(kSignature);
	std::vector<BLooper*> windows;
	for (const char* name : {"first", "second"}) {
		BLooper* window = new BLooper(name);
		// Only a mark for the application to find: the object is a plain BLooper, so the pointer
		// must not be used as a BWindow.
		BPrivate::LooperAccess::SetWindow(window, reinterpret_cast<BWindow*>(window));
		window->Run();
		windows.push_back(window);
	}

	struct Case {
		const char* name;
		std::function<void(BMessage*)> build;
		status_t error;
		// Counts are compared as text too, so one field serves both int32 and string results.
		std::string result;
	};
	const Case cases[] = {
		{"count windows",
			[](BMessage* m) {
				m->what = B_COUNT_PROPERTIES;
				m->AddSpecifier("Window");
			},
			B_OK, "2"},
		{"name", [](BMessage* m) { m->AddSpecifier("Name"); }, B_OK, kSignature},
		{"window by index",
			[](BMessage* m) {
				m->AddSpecifier("InternalName");
				m->AddSpecifier("Window", int32(1));
			},
			B_OK, "second"},
		{"window by reverse index",
			[](BMessage* m) {
				m->AddSpecifier("InternalName");
				BMessage specifier(B_REVERSE_INDEX_SPECIFIER);
				specifier.AddString("property", "Window");
				// Counted from 1 at the end, so with two windows 2 is the first one.
				specifier.AddInt32("index", 2);
				m->AddSpecifier(&specifier);
			},
			B_OK, "first"},
		{"window by name",
			[](BMessage* m) {
				m->AddSpecifier("InternalName");
				m->AddSpecifier("Window", "second");
			},
			B_OK, "second"},
		{"no window at that index",
			[](BMessage* m) {
				m->AddSpecifier("InternalName");
				m->AddSpecifier("Window", int32(2));
			},
			B_BAD_INDEX, ""},
		{"no window of that name",
			[](BMessage* m) {
				m->AddSpecifier("InternalName");
				m->AddSpecifier("Window", "third");
			},
			B_NAME_NOT_FOUND, ""},
	};

	// Sized before the client starts, so the thread fills slots that do not move. They are read
	// only after join().
	std::vector<BMessage> replies(std::size(cases));
	BMessage messengerReply;
	BMessage suitesReply;
	// app.Run() keeps the test thread busy, so the requests have to come from another one.
	std::thread client([&] {
		for (size_t i = 0; i < std::size(cases); i++) {
			BMessage request(B_GET_PROPERTY);
			cases[i].build(&request);
			EXPECT_EQ(be_app_messenger.SendMessage(&request, &replies[i], kTimeout, kTimeout), B_OK);
		}
		BMessage messenger(B_GET_PROPERTY);
		messenger.AddSpecifier("Messenger");
		be_app_messenger.SendMessage(&messenger, &messengerReply, kTimeout, kTimeout);
		BMessage suites(B_GET_SUPPORTED_SUITES);
		be_app_messenger.SendMessage(&suites, &suitesReply, kTimeout, kTimeout);
		// Ends app.Run(); without it the test thread would not get as far as join().
		app.Quit();
	});
	app.Run();
	client.join();

	for (size_t i = 0; i < std::size(cases); i++) {
		SCOPED_TRACE(cases[i].name);
		const BMessage& reply = replies[i];
		EXPECT_EQ(reply.GetInt32("error", -1), cases[i].error);
		if (cases[i].error != B_OK) {
			EXPECT_STRNE(reply.GetString("message", ""), "");
			continue;
		}
		std::string result = reply.HasInt32("result") ? std::to_string(reply.GetInt32("result", -1))
													  : reply.GetString("result", "(none)");
		EXPECT_EQ(result, cases[i].result);
	}
	BMessenger messenger;
	ASSERT_EQ(messengerReply.FindMessenger("result", &messenger), B_OK);
	BLooper* looper = NULL;
	messenger.Target(&looper);
	EXPECT_EQ(looper, &app);
	EXPECT_STREQ(suitesReply.FindString("suites", 0), "suite/vnd.Be-application");
	EXPECT_STREQ(suitesReply.FindString("suites", 1), "suite/vnd.Be-handler");

	for (BLooper* window : windows) {
		ASSERT_TRUE(window->Lock());
		window->Quit();
	}
}

// A window too busy to say its name is told apart from a missing one.
TEST(ScriptingApplicationTest, ABusyWindowIsNotAMissingOne)
{
	BApplication app(kSignature);
	BLooper* window = new BLooper("busy");
	BPrivate::LooperAccess::SetWindow(window, reinterpret_cast<BWindow*>(window));
	window->Run();

	BMessage busyReply;
	BMessage freeReply;
	std::thread client([&] {
		BMessage request(B_GET_PROPERTY);
		request.AddSpecifier("InternalName");
		request.AddSpecifier("Window", "busy");
		// Held by another thread for longer than the application waits.
		std::atomic<bool> held{false};
		std::thread holder([&] {
			// The lock is taken and released by a thread of its own, so the client stays free to
			// send its request while the window is held.
			window->Lock();
			held = true;
			snooze(1500000);
			window->Unlock();
		});
		// The request must not go out before the lock is taken, or the window could still answer
		// it.
		test::WaitFor([&] { return held.load(); }, 10000000, 1000);
		EXPECT_EQ(be_app_messenger.SendMessage(&request, &busyReply, kTimeout, kTimeout), B_OK);
		// The window is free again once the holder has ended, so the same request should now
		// succeed.
		holder.join();
		EXPECT_EQ(be_app_messenger.SendMessage(&request, &freeReply, kTimeout, kTimeout), B_OK);
		app.Quit();
	});
	app.Run();
	client.join();

	EXPECT_EQ(busyReply.GetInt32("error", B_OK), B_TIMED_OUT);
	EXPECT_NE(std::string(busyReply.GetString("message", "")).find("busy"), std::string::npos);
	EXPECT_FALSE(busyReply.HasString("result"));
	EXPECT_EQ(freeReply.GetInt32("error", -1), B_OK);
	EXPECT_STREQ(freeReply.GetString("result", ""), "busy");
	ASSERT_TRUE(window->Lock());
	window->Quit();
}

// Empty command and form lists match anything. "Value" appears twice with different commands, and
// the extra numbers 7, 8 and 9 show which entry was chosen.
property_info kTableProperties[] = {{"Anything", {}, {}, "takes every command and form", 7, {}, {}, {}},
	{"Value", {B_GET_PROPERTY, B_SET_PROPERTY}, {B_DIRECT_SPECIFIER, B_INDEX_SPECIFIER}, "a value", 8,
		{B_INT32_TYPE, B_STRING_TYPE}, {{{{"x", B_FLOAT_TYPE}, {"y", B_FLOAT_TYPE}}}}, {}},
	{"Value", {B_COUNT_PROPERTIES}, {B_DIRECT_SPECIFIER}, NULL, 9, {}, {}, {}}, {}};
value_info kTableValues[] = {{"Reset", 'rset', B_COMMAND_KIND, "starts again", 3, {}}, {}};

TEST(PropertyInfoTest, FindMatchHonoursCommandsAndForms)
{
	BPropertyInfo info(kTableProperties, kTableValues);
	struct Case {
		const char* property;
		uint32 what;
		int32 form;
		int32 match;
		uint32 extra;
	};
	// Command and form must fit within one entry. A count by index fails although entry 1 has the
	// form and entry 2 the command. The lower-case "value" shows that names are compared by case.
	const Case cases[] = {
		{"Anything", 'abcd', B_ID_SPECIFIER, 0, 7},
		{"Value", B_SET_PROPERTY, B_INDEX_SPECIFIER, 1, 8},
		{"Value", B_COUNT_PROPERTIES, B_DIRECT_SPECIFIER, 2, 9},
		{"Value", B_COUNT_PROPERTIES, B_INDEX_SPECIFIER, B_ERROR, 0},
		{"Value", B_DELETE_PROPERTY, B_DIRECT_SPECIFIER, B_ERROR, 0},
		{"value", B_GET_PROPERTY, B_DIRECT_SPECIFIER, B_ERROR, 0},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(std::string(test.property) + " " + BPrivate::scripting_command_name(test.what));
		BMessage message(test.what);
		uint32 extra = 0;
		EXPECT_EQ(info.FindMatch(&message, 0, NULL, test.form, test.property, &extra), test.match);
		EXPECT_EQ(extra, test.extra);
	}
	EXPECT_EQ(info.FindMatch(NULL, 0, NULL, B_DIRECT_SPECIFIER, "Value"), B_ERROR);
	BMessage any(B_GET_PROPERTY);
	EXPECT_EQ(BPropertyInfo().FindMatch(&any, 0, NULL, B_DIRECT_SPECIFIER, "Value"), B_ERROR);
}

TEST(PropertyInfoTest, FlattensAndRefusesDamagedBytes)
{
	BPropertyInfo info(kTableProperties, kTableValues);
	ssize_t size = info.FlattenedSize();
	ASSERT_GT(size, 0);
	std::vector<char> bytes(size);
	ASSERT_EQ(info.Flatten(bytes.data(), size), B_OK);
	// One byte less than the flattened size must be refused, not cut short.
	EXPECT_EQ(info.Flatten(bytes.data(), size - 1), B_BAD_VALUE);

	// Through a message, as suites travel.
	BMessage carrier;
	ASSERT_EQ(carrier.AddFlat("messages", &info), B_OK);
	BPropertyInfo copy;
	ASSERT_EQ(carrier.FindFlat("messages", &copy), B_OK);
	ASSERT_EQ(copy.CountProperties(), 3);
	ASSERT_EQ(copy.CountValues(), 1);
	EXPECT_EQ(copy.ToString(), info.ToString());
	EXPECT_STREQ(copy.Properties()[1].ctypes[0].pairs[1].name, "y");
	EXPECT_EQ(copy.Properties()[1].types[1], uint32(B_STRING_TYPE));
	EXPECT_EQ(copy.Values()[0].value, uint32('rset'));
	EXPECT_EQ(copy.Properties()[2].usage, nullptr);

	// Every cut, and every byte turned over, fails or reads; none crashes.
	for (ssize_t cut = 0; cut < size; cut++) {
		BPropertyInfo damaged;
		EXPECT_NE(damaged.Unflatten(B_PROPERTY_INFO_TYPE, bytes.data(), cut), B_OK) << "cut at " << cut;
	}
	for (ssize_t at = 0; at < size; at++) {
		std::vector<char> flipped = bytes;
		// Turns over all eight bits. The result is not checked, since a changed byte inside a text
		// may still give a readable table.
		flipped[at] = char(~flipped[at]);
		BPropertyInfo damaged;
		damaged.Unflatten(B_PROPERTY_INFO_TYPE, flipped.data(), size);
	}
	EXPECT_EQ(copy.Unflatten(B_STRING_TYPE, bytes.data(), size), B_BAD_TYPE);
	// A failed unflatten leaves the table as it was.
	EXPECT_EQ(copy.CountProperties(), 3);
	std::string text = copy.ToString();
	EXPECT_NE(text.find("Value: get, set with direct, index of type 'LONG', 'CSTR' (a value)"), std::string::npos)
		<< text;
}

TEST(StatusNameTest, NamesStatuses)
{
	EXPECT_EQ(BPrivate::status_name(B_OK), "B_OK");
	EXPECT_EQ(BPrivate::status_name(B_BAD_SCRIPT_SYNTAX), "B_BAD_SCRIPT_SYNTAX");
	EXPECT_EQ(BPrivate::status_name(B_TIMED_OUT), "B_TIMED_OUT");
	// A POSIX error without a B_ name of its own is shown by its errno name; 71 is EPROTO on
	// Linux.
	EXPECT_EQ(BPrivate::status_name(B_POSIX_ERROR_BASE + 71), "B_POSIX_ERROR (EPROTO)");
	EXPECT_EQ(BPrivate::status_name(12345), "status 12345");
}

} // namespace
