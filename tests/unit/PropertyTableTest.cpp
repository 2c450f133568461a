/*
 * Sends scripting messages to a handler whose properties are entries of a table, and checks the
 * replies as a sender sees them. A request goes through a messenger to the looper's thread, where
 * ResolveSpecifier() lets the table choose the target and MessageReceived() lets it answer; what
 * the table does not take falls through to BHandler. An answer fills the request's reply and
 * returns a status, or refuses with a reason. The fixture builds a fresh looper, knob and dial for
 * each test, so a level set in one test is not seen by the next.
 */
#include <AppDefs.h>
#include <Errors.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <PropertyInfo.h>

#include "app/PropertyTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using BPrivate::PropertyRequest;

// In microseconds, so five seconds. It bounds both delivery and the wait for the reply, so a
// handler that never answers fails the test instead of hanging it.
constexpr bigtime_t kTimeout = 5000000;

class Dial;

// What a dial's parts answer: their "Mark".
const BPrivate::PropertyTable<const int32> kPartProperties = {
	{{"Mark", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, "The part's mark.", 0, {B_INT32_TYPE}, {}, {}},
		[](const int32* mark, PropertyRequest& request) { return request.reply.AddInt32("result", *mark); }},
};

// Declared ahead because the table below stores its address, while its body needs the whole of
// Dial.
status_t answer_part(Dial* dial, PropertyRequest& request);

// A handler whose every property is a table entry: a value got and set, an
// answer that refuses, a way to another handler, parts answered by a table
// of their own, and a property listed but answered by nobody.
class Dial : public BHandler {
public:
	// The knob is borrowed: the fixture that made it also deletes it.
	Dial(BHandler* knob) : BHandler("dial"), fLevel(3), fKnob(knob) {}

	BHandler* ResolveSpecifier(
		BMessage* message, int32 index, BMessage* specifier, int32 form, const char* property) override;
	void MessageReceived(BMessage* message) override;
	status_t GetSupportedSuites(BMessage* data) override;

	int32 fLevel;
	int32 fMarks[2] = {10, 20};
	BHandler* fKnob;
};

// The order here is the order the suite test expects. Passing kPartProperties as well puts "Mark"
// in the suite, after the dial's own entries.
const BPrivate::PropertyTable<Dial> kDialProperties(
	{
		{{"Level", {B_GET_PROPERTY, B_SET_PROPERTY}, {B_DIRECT_SPECIFIER}, "The level.", 0, {B_INT32_TYPE}, {}, {}},
			[](Dial* dial, PropertyRequest& request) {
				// One function serves both commands the entry lists, so what is not a get here is
				// a set.
				if (request.message->what == B_GET_PROPERTY)
					return request.reply.AddInt32("result", dial->fLevel);
				// Without "data" this returns B_NAME_NOT_FOUND, which reaches the sender as the
				// reply's "error".
				return request.message->FindInt32("data", &dial->fLevel);
			}},
		{{"Broken", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, "Never there.", 0, {}, {}, {}},
			[](Dial*, PropertyRequest& request) { return request.Refuse(B_NOT_ALLOWED, "It broke"); }},
		{{"Knob", {}, {B_DIRECT_SPECIFIER}, "The knob, a handler of its own.", 0, {}, {}, {}}, NULL,
			[](Dial* dial, PropertyRequest& request) -> BHandler* {
				// The knob must find the next specifier as the current one; left in place, "Knob"
				// would be asked of the knob itself.
				request.message->PopSpecifier();
				return dial->fKnob;
			}},
		{{"Part", {B_GET_PROPERTY}, {B_INDEX_SPECIFIER}, "A part, by index.", 0, {}, {}, {}}, &answer_part},
		{{"Listed", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, "Taken, and answered by nobody.", 0, {}, {}, {}}},
	},
	kPartProperties);

status_t answer_part(Dial* dial, PropertyRequest& request)
{
	// A missing index becomes -1 and is refused by the same range check as a wrong one.
	int32 index = request.specifier.GetInt32("index", -1);
	if (index < 0 || index > 1)
		return request.Refuse(B_BAD_INDEX, "No such part");
	// Moves on from "Part" to the specifier beneath it, so that the parts' table sees "Mark".
	if (!request.Pop())
		return request.Refuse(B_BAD_SCRIPT_SYNTAX, "A part is only asked about");
	status_t status;
	// The result tells whether an entry took the request, and status how the answer went; a failed
	// answer is therefore still returned and not mistaken for an unknown property.
	if (kPartProperties.Answer(&dial->fMarks[index], request, &status))
		return status;
	return request.Refuse(B_BAD_SCRIPT_SYNTAX, "A part has no such property");
}

BHandler* Dial::ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 form, const char* property)
{
	BHandler* target;
	// The target is used only when Resolve() returns true. Otherwise the base class looks, which
	// is how "InternalName" is found.
	if (kDialProperties.Resolve(this, message, index, specifier, form, property, &target))
		return target;
	return BHandler::ResolveSpecifier(message, index, specifier, form, property);
}

void Dial::MessageReceived(BMessage* message)
{
	if (!kDialProperties.Answer(this, message))
		BHandler::MessageReceived(message);
}

status_t Dial::GetSupportedSuites(BMessage* data)
{
	// The dial's suite is added before the base class's, so it is at index 0 of the reply; a
	// failure here stops before BHandler adds its own.
	status_t status = kDialProperties.AddSuite(data, "suite/x-vnd.test-dial");
	return status == B_OK ? BHandler::GetSupportedSuites(data) : status;
}

class PropertyTableTest : public testing::Test {
protected:
	void SetUp() override
	{
		fLooper = new BLooper("dials");
		fKnob = new BHandler("knob");
		fDial = new Dial(fKnob);
		// Both handlers join before Run() starts the message loop, so the first request finds them
		// in place.
		fLooper->AddHandler(fKnob);
		fLooper->AddHandler(fDial);
		fLooper->Run();
	}

	void TearDown() override
	{
		// RemoveHandler() and Quit() need the looper locked. Quit() also frees the looper, so
		// neither an unlock nor a delete follows it.
		ASSERT_TRUE(fLooper->Lock());
		for (BHandler* handler : {static_cast<BHandler*>(fDial), fKnob}) {
			fLooper->RemoveHandler(handler);
			delete handler;
		}
		fLooper->Quit();
	}

	BMessage Ask(BMessage request)
	{
		BMessage reply;
		// An EXPECT, since an ASSERT cannot be used in a function that returns a value. After a
		// failed send the reply goes back as it is, and the caller's checks run on it.
		EXPECT_EQ(BMessenger(fDial).SendMessage(&request, &reply, kTimeout, kTimeout), B_OK);
		return reply;
	}

	static BMessage Request(uint32 what, const char* property)
	{
		BMessage request(what);
		request.AddSpecifier(property);
		return request;
	}

	BLooper* fLooper;
	BHandler* fKnob;
	Dial* fDial;
};

TEST_F(PropertyTableTest, AnEntryAnswersWithWhatItNames)
{
	BMessage reply = Ask(Request(B_GET_PROPERTY, "Level"));
	EXPECT_EQ(reply.what, uint32(B_REPLY));
	// The fallback is a value the check does not accept, so a missing field fails too: -1 where
	// B_OK is expected, B_OK where an error is.
	EXPECT_EQ(reply.GetInt32("error", -1), B_OK);
	EXPECT_EQ(reply.GetInt32("result", -1), 3);

	BMessage set = Request(B_SET_PROPERTY, "Level");
	set.AddInt32("data", 8);
	EXPECT_EQ(Ask(set).GetInt32("error", -1), B_OK);
	EXPECT_EQ(Ask(Request(B_GET_PROPERTY, "Level")).GetInt32("result", -1), 8);

	// The answer's status is the reply's "error".
	reply = Ask(Request(B_SET_PROPERTY, "Level"));
	// A status that is merely returned keeps the reply a B_REPLY, unlike Refuse(), which makes it
	// B_MESSAGE_NOT_UNDERSTOOD.
	EXPECT_EQ(reply.what, uint32(B_REPLY));
	EXPECT_EQ(reply.GetInt32("error", B_OK), B_NAME_NOT_FOUND);
	EXPECT_FALSE(reply.HasInt32("result"));
}

TEST_F(PropertyTableTest, AnAnswerThatRefusesSaysWhy)
{
	BMessage reply = Ask(Request(B_GET_PROPERTY, "Broken"));
	EXPECT_EQ(reply.what, uint32(B_MESSAGE_NOT_UNDERSTOOD));
	EXPECT_EQ(reply.GetInt32("error", B_OK), B_NOT_ALLOWED);
	EXPECT_STREQ(reply.GetString("message", ""), "It broke");
}

TEST_F(PropertyTableTest, WhatNoEntryTakesGoesOnToTheBaseClass)
{
	// A command the entry does not take.
	BMessage reply = Ask(Request(B_DELETE_PROPERTY, "Level"));
	EXPECT_EQ(reply.what, uint32(B_MESSAGE_NOT_UNDERSTOOD));
	EXPECT_EQ(reply.GetInt32("error", B_OK), B_BAD_SCRIPT_SYNTAX);

	// The base class's own properties.
	EXPECT_STREQ(Ask(Request(B_GET_PROPERTY, "InternalName")).GetString("result", ""), "dial");

	// Listed and taken, but answered by nobody: refused at the chain's end.
	reply = Ask(Request(B_GET_PROPERTY, "Listed"));
	EXPECT_EQ(reply.what, uint32(B_MESSAGE_NOT_UNDERSTOOD));
	EXPECT_EQ(reply.GetInt32("error", B_OK), B_BAD_SCRIPT_SYNTAX);
}

TEST_F(PropertyTableTest, ALeadHandsTheRequestToAnotherHandler)
{
	BMessage request(B_GET_PROPERTY);
	request.AddSpecifier("InternalName");
	// Specifiers are resolved from the last added to the first: the dial takes "Knob", then the
	// knob answers "InternalName" with its own name.
	request.AddSpecifier("Knob");
	EXPECT_STREQ(Ask(request).GetString("result", ""), "knob");
}

TEST_F(PropertyTableTest, AnAnswerCanAnswerFromATableOfWhatItFound)
{
	for (int32 index : {0, 1}) {
		BMessage request(B_GET_PROPERTY);
		request.AddSpecifier("Mark");
		request.AddSpecifier("Part", index);
		BMessage reply = Ask(request);
		EXPECT_EQ(reply.GetInt32("error", -1), B_OK);
		// Index 0 gives 10 and index 1 gives 20, the two values in fMarks.
		EXPECT_EQ(reply.GetInt32("result", -1), (index + 1) * 10);
	}
	BMessage missing(B_GET_PROPERTY);
	missing.AddSpecifier("Mark");
	missing.AddSpecifier("Part", 5);
	EXPECT_EQ(Ask(missing).GetInt32("error", B_OK), B_BAD_INDEX);

	BMessage unknown(B_GET_PROPERTY);
	unknown.AddSpecifier("Colour");
	// Part 0 exists, so the request passes the index check and the pop, and is refused only when
	// the parts' table has no "Colour".
	unknown.AddSpecifier("Part", 0);
	BMessage reply = Ask(unknown);
	EXPECT_EQ(reply.what, uint32(B_MESSAGE_NOT_UNDERSTOOD));
	EXPECT_STREQ(reply.GetString("message", ""), "A part has no such property");
}

TEST_F(PropertyTableTest, TheSuiteListsEveryEntryOnceInOrder)
{
	BMessage reply = Ask(BMessage(B_GET_SUPPORTED_SUITES));
	EXPECT_STREQ(reply.FindString("suites", 0), "suite/x-vnd.test-dial");
	EXPECT_STREQ(reply.FindString("suites", 1), "suite/vnd.Be-handler");
	BPropertyInfo table;
	ASSERT_EQ(reply.FindFlat("messages", 0, &table), B_OK);
	const char* names[] = {"Level", "Broken", "Knob", "Part", "Listed", "Mark"};
	ASSERT_EQ(table.CountProperties(), int32(std::size(names)));
	for (size_t i = 0; i < std::size(names); i++)
		EXPECT_STREQ(table.Properties()[i].name, names[i]);
	EXPECT_EQ(table.Properties()[0].commands[1], uint32(B_SET_PROPERTY));

	BMessage none;
	EXPECT_EQ(kDialProperties.AddSuite(NULL, "suite/x-vnd.test-dial"), B_BAD_VALUE);
	EXPECT_EQ(fDial->GetSupportedSuites(&none), B_OK);
}

} // namespace
