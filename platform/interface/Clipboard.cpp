/*
 * Keeps a clipboard's contents as a message that is open to change only between Lock() and
 * Unlock(). The outermost Lock() refills a working copy through Read(), Data() hands it out, and
 * Commit() makes it the committed one and tells the watchers; changes not committed are lost at
 * the next outermost Lock(). The clipboard named "system" also exchanges its text with the
 * desktop, while others live only in their own object, so two of one name share nothing. The
 * watcher list has its own mutex and needs no Lock().
 */
#include <Clipboard.h>

#include <Application.h>
#include <Locker.h>
#include <Message.h>

#include "display/DisplayDriver.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace BPrivate {

namespace {

const char* const kTextType = "text/plain";
const char* const kSystemName = "system";
// How long Lock() waits for the program that holds the desktop's clipboard.
constexpr bigtime_t kReadTimeout = 2000000;

// The text of a clipboard's message, "" for none.
std::string text_of(const BMessage& message)
{
	const void* data = NULL;
	ssize_t size = 0;
	if (message.FindData(kTextType, B_MIME_TYPE, &data, &size) != B_OK || size <= 0)
		return std::string();
	return std::string(static_cast<const char*>(data), size_t(size));
}

} // namespace

struct ClipboardData {
	std::string name;
	bool system = false;
	BLocker lock;
	BMessage data;
	// What this process last committed, whole: on the desktop's clipboard
	// only its text goes to other programs, and the rest comes back while
	// that text is still what the clipboard holds.
	BMessage committed;
	// While true, committed can still stand for the desktop's contents. Once Read() has seen
	// foreign text it is false until the next Commit(), so even if the same text turns up again,
	// only the text comes back.
	bool hasCommitted = false;
	uint32 localCount = 0;
	uint32 systemCount = 0;
	BMessenger source;

	std::mutex watchLock;
	std::vector<BMessenger> watchers;

	ClipboardData() : lock("clipboard"), data(B_MIME_DATA), committed(B_MIME_DATA) {}

	void Read()
	{
		if (!system) {
			data = committed;
			return;
		}
		std::string text;
		// Can block for up to 2 seconds, given in microseconds, when the owner is slow to answer;
		// on failure the working copy is left empty.
		status_t status =
			DisplayDriver::Current()->GetSelectionText(DisplayDriver::kClipboardSelection, &text, kReadTimeout);
		if (status == B_OK && hasCommitted && text == text_of(committed)) {
			data = committed;
			return;
		}
		data.MakeEmpty();
		data.what = B_MIME_DATA;
		if (status == B_OK) {
			data.AddData(kTextType, B_MIME_TYPE, text.data(), ssize_t(text.size()));
			// Another program's: it counts as a change this process saw.
			if (!hasCommitted || text != text_of(committed)) {
				hasCommitted = false;
				source = BMessenger();
			}
		}
	}
};

} // namespace BPrivate

using BPrivate::ClipboardData;

BClipboard* be_clipboard = new BClipboard("system");

BClipboard::BClipboard(const char* name, bool) : fData(new ClipboardData)
{
	fData->name = name != NULL ? name : "";
	fData->system = fData->name == BPrivate::kSystemName;
}

BClipboard::~BClipboard()
{
	delete fData;
}

const char* BClipboard::Name() const
{
	return fData->name.c_str();
}

bool BClipboard::Lock()
{
	if (!fData->lock.Lock())
		return false;
	// A nested Lock() must not read again, as that would overwrite changes made since the
	// outermost one.
	if (fData->lock.CountLocks() == 1)
		fData->Read();
	return true;
}

void BClipboard::Unlock()
{
	fData->lock.Unlock();
}

bool BClipboard::IsLocked() const
{
	return fData->lock.IsLocked();
}

status_t BClipboard::Clear()
{
	if (!IsLocked())
		return B_NOT_ALLOWED;
	fData->data.MakeEmpty();
	fData->data.what = B_MIME_DATA;
	return B_OK;
}

status_t BClipboard::Commit()
{
	return Commit(false);
}

status_t BClipboard::Commit(bool failIfChanged)
{
	if (!IsLocked())
		return B_NOT_ALLOWED;
	if (failIfChanged && fData->system) {
		// Someone else put something there since it was read.
		std::string now;
		status_t status = BPrivate::DisplayDriver::Current()->GetSelectionText(
			BPrivate::DisplayDriver::kClipboardSelection, &now, BPrivate::kReadTimeout);
		if (fData->hasCommitted && status == B_OK && now != BPrivate::text_of(fData->committed))
			return B_ERROR;
	}
	if (fData->system) {
		// The desktop comes first: if it refuses the text, the error returns before the committed
		// copy, the counts or the watchers are touched.
		status_t status = BPrivate::DisplayDriver::Current()->SetSelectionText(
			BPrivate::DisplayDriver::kClipboardSelection, BPrivate::text_of(fData->data));
		if (status != B_OK)
			return status;
	}
	fData->committed = fData->data;
	fData->hasCommitted = true;
	fData->localCount++;
	fData->systemCount++;
	fData->source = be_app != NULL ? be_app_messenger : BMessenger();
	// A copy is taken so that no message is sent with watchLock held, and watchers can be added or
	// removed meanwhile.
	std::vector<BMessenger> watchers;
	{
		std::lock_guard<std::mutex> lock(fData->watchLock);
		watchers = fData->watchers;
	}
	for (BMessenger& watcher : watchers) {
		BMessage changed(B_CLIPBOARD_CHANGED);
		changed.AddString("be:clipboard", fData->name.c_str());
		// With a timeout of 0, a watcher whose queue is full misses this message instead of
		// holding up the commit.
		watcher.SendMessage(&changed, static_cast<BHandler*>(NULL), 0);
	}
	return B_OK;
}

status_t BClipboard::Revert()
{
	if (!IsLocked())
		return B_NOT_ALLOWED;
	fData->Read();
	return B_OK;
}

uint32 BClipboard::LocalCount() const
{
	return fData->localCount;
}

uint32 BClipboard::SystemCount() const
{
	return fData->systemCount;
}

status_t BClipboard::StartWatching(BMessenger target)
{
	if (!target.IsValid())
		return B_BAD_VALUE;
	std::lock_guard<std::mutex> lock(fData->watchLock);
	if (std::find(fData->watchers.begin(), fData->watchers.end(), target) == fData->watchers.end())
		fData->watchers.push_back(target);
	return B_OK;
}

status_t BClipboard::StopWatching(BMessenger target)
{
	std::lock_guard<std::mutex> lock(fData->watchLock);
	auto found = std::find(fData->watchers.begin(), fData->watchers.end(), target);
	if (found == fData->watchers.end())
		return B_BAD_VALUE;
	fData->watchers.erase(found);
	return B_OK;
}

BMessenger BClipboard::DataSource() const
{
	return fData->source;
}

BMessage* BClipboard::Data() const
{
	// The pointer leads into the clipboard's own working copy: the caller must not delete it or
	// use it after Unlock().
	return IsLocked() ? &fData->data : NULL;
}

// Room for a later minor version.
void BClipboard::_ReservedClipboard1()
{}
void BClipboard::_ReservedClipboard2()
{}
void BClipboard::_ReservedClipboard3()
{}
