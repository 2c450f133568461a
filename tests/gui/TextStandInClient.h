#pragma once

#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>

#include <string>

// The text views of the stand-in's window (tests/ipc/standin/TextStandIn),
// read and set through scripting as another program would.
namespace gui {

inline const char* const kTextStandInSignature = "application/x-vnd.test-text-stand-in";
// Long enough for a text of a mebibyte.
constexpr bigtime_t kTextStandInTimeout = 5000000;

// The "Text" of a view of the stand-in's window.
inline std::string TextOf(const char* view)
{
	BMessage request(B_GET_PROPERTY);
	request.AddSpecifier("Text");
	request.AddSpecifier("View", view);
	request.AddSpecifier("Window", int32(0));
	BMessage reply;
	if (BMessenger(kTextStandInSignature).SendMessage(&request, &reply, kTextStandInTimeout, kTextStandInTimeout) !=
		B_OK)
		return "(no answer)";
	const char* text = NULL;
	return reply.FindString("result", &text) == B_OK ? text : "(no text)";
}

inline status_t SetTextOf(const char* view, const std::string& text)
{
	BMessage request(B_SET_PROPERTY);
	request.AddSpecifier("Text");
	request.AddSpecifier("View", view);
	request.AddSpecifier("Window", int32(0));
	request.AddString("data", text.c_str());
	BMessage reply;
	status_t status =
		BMessenger(kTextStandInSignature).SendMessage(&request, &reply, kTextStandInTimeout, kTextStandInTimeout);
	return status == B_OK ? reply.GetInt32("error", B_ERROR) : status;
}

} // namespace gui
