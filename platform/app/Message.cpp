/*
 * Gives a message its public interface over two things: the `what` code and one owned MessageBody,
 * which holds the named fields and the delivery state. Typed adders turn their value into bytes
 * and hand them to the body through add_item or replace_item; finders look the bytes up by name,
 * type and index and copy them out or point into them. Flatten writes code and fields as one
 * block, Unflatten parses such a block into a new body and swaps it in, and nested messages and
 * specifiers are stored in that same form. The platform sets reply path, target and flags through
 * MessageAccess, and SendReply works only once a reply path is set. The methods take no lock of
 * their own, so threads that share a message must arrange their own order.
 */
#include <Message.h>

#include <DataIO.h>
#include <Entry.h>
#include <Flattenable.h>
#include <Messenger.h>

#include "app/MessageBody.h"
#include "app/MessagePrivate.h"
#include "app/MessengerPrivate.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

using BPrivate::kSpecifiersField;
using BPrivate::MessageBody;
using BPrivate::MessageField;

// AddRect and AddPoint store the object's raw bytes, so padding or a further member would change
// both the flattened form and the size that find_value compares.
static_assert(sizeof(BRect) == 16 && sizeof(BPoint) == 8, "rects and points are flattened as they lie in memory");

namespace {

// Streams are read in pieces that grow with what has arrived, so a header
// that lies about its size costs no more memory than the bytes sent.
const size_t kFirstStreamChunk = 64 * 1024;

// 12 bytes, the size of the address[3] arrays that AddMessenger and ReplaceMessenger pass along
// with it; the two must change together.
const int32 kMessengerFieldSize = 3 * sizeof(int32);

// Adders end here so that a failed allocation comes back as a status instead of an exception
// leaving a status_t method. depth is the nesting level the item brings with it: plain values
// leave it at 0, AddMessage passes the inner message's depth plus one, and AddData passes what the
// validation found.
status_t add_item(MessageBody* body, const char* name, type_code type, const void* data, size_t size, bool fixedSize,
	int32 countHint = 1, uint8 depth = 0)
{
	try {
		return body->AddItem(name, type, data, size, fixedSize, countHint, depth);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
}

// The counterpart of add_item for an item that exists already. It takes no fixedSize or countHint,
// as those are given when items are added.
status_t replace_item(
	MessageBody* body, const char* name, type_code type, int32 index, const void* data, size_t size, uint8 depth = 0)
{
	try {
		return body->ReplaceItem(name, type, index, data, size, depth);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
}

// Reads one item whose type has a single known size. An item of another length gives B_BAD_DATA
// rather than a partial copy, and *value is written only on B_OK, so callers may pass an
// uninitialised variable but must look at the status before reading it.
template <typename T>
status_t find_value(const MessageBody* body, const char* name, type_code type, int32 index, T* value)
{
	if (value == NULL)
		return B_BAD_VALUE;
	const char* data;
	size_t size;
	status_t status = body->FindItem(name, type, index, &data, &size);
	if (status != B_OK)
		return status;
	if (size != sizeof(T))
		return B_BAD_DATA;
	// Copied instead of read through a cast pointer: the item is known only as chars, with no
	// promise that it is aligned for T.
	memcpy(value, data, sizeof(T));
	return B_OK;
}

// A checked value of a caller-given type: what Unflatten would refuse is
// refused here, so every message flattens to bytes that unflatten again.
status_t check_item(type_code type, const void* data, ssize_t size, uint8* depth)
{
	// The sign is tested first, because the size is handed on as an unsigned length, where -1
	// would become a huge number. NULL passes here only together with size 0.
	if (size < 0 || (data == NULL && size > 0) || size > B_MESSAGE_MAX_FLATTENED_SIZE)
		return B_BAD_VALUE;
	status_t status = BPrivate::validate_message_item(type, static_cast<const char*>(data), size, 0, depth);
	if (status == B_NO_MEMORY)
		return status;
	// Whatever reason the validation gives, the caller sees B_BAD_VALUE, since the fault lies in
	// the argument. Lack of memory is passed on as it is because it says nothing about the data.
	return status == B_OK ? B_OK : B_BAD_VALUE;
}

// Turns an object into bytes in a buffer of exactly the size it announces. A negative
// FlattenedSize() is taken as an error code and returned unchanged; the upper limit is tested
// before the buffer grows, so an oversized object costs no memory.
status_t flatten_object(const BFlattenable* object, std::vector<char>* buffer)
{
	ssize_t size = object->FlattenedSize();
	if (size < 0)
		return status_t(size);
	if (size > B_MESSAGE_MAX_FLATTENED_SIZE)
		return B_BAD_VALUE;
	try {
		buffer->resize(size);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	return object->Flatten(buffer->data(), size);
}

// Does for a ref what flatten_object does for an object. The helper it calls at the end has the
// same name, so the BPrivate:: qualifier is needed to reach that one.
status_t flatten_ref(const entry_ref* ref, std::vector<char>* buffer)
{
	if (ref == NULL)
		return B_BAD_VALUE;
	ssize_t size = BPrivate::flattened_ref_size(*ref);
	if (size < 0)
		return status_t(size);
	try {
		buffer->resize(size);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	return BPrivate::flatten_ref(*ref, buffer->data(), size);
}

// FindMessenger hands the three numbers back to MessengerAccess::Set by position, so a new order
// here needs the same change there.
void messenger_address(const BMessenger& messenger, int32 address[3])
{
	address[0] = messenger.Team();
	address[1] = BPrivate::MessengerAccess::LooperToken(messenger);
	address[2] = BPrivate::MessengerAccess::HandlerToken(messenger);
}

} // namespace

// life

BMessage::BMessage() : what(0), fBody(new MessageBody)
{}

// Each constructor here allocates a body and Unflatten puts a new one in before it returns, so the
// other methods use fBody without a NULL check.
BMessage::BMessage(uint32 command) : what(command), fBody(new MessageBody)
{}

// The new message gets a body of its own, so changing one does not change the other. How much of
// the delivery state a copy takes along is decided by MessageBody's copy constructor.
BMessage::BMessage(const BMessage& other) : what(other.what), fBody(new MessageBody(*other.fBody))
{}

BMessage::~BMessage()
{
	delete fBody;
}

BMessage& BMessage::operator=(const BMessage& other)
{
	if (this != &other) {
		// The copy is made before the old body goes: if the allocation throws, this message still
		// has its fields and its code.
		MessageBody* body = new MessageBody(*other.fBody);
		delete fBody;
		fBody = body;
		what = other.what;
	}
	return *this;
}

// information

status_t BMessage::GetInfo(
	type_code typeRequested, int32 index, char** nameFound, type_code* typeFound, int32* countFound) const
{
	// Finds the index-th field, not item. With B_ANY_TYPE the index counts all fields; with
	// another type it counts only the fields of that type. For fields of type int32, string,
	// int32, asking for B_INT32_TYPE at index 1 skips the string and gives the third field.
	if (index < 0)
		return B_BAD_INDEX;
	const MessageField* found = NULL;
	int32 seen = 0;
	if (typeRequested == B_ANY_TYPE) {
		seen = int32(fBody->fields.size());
		if (index < seen)
			found = fBody->fields[index].get();
	} else {
		for (const auto& field : fBody->fields) {
			if (field->type != typeRequested)
				continue;
			// Compares first and counts afterwards, so when the loop runs out, seen holds the
			// number of fields of that type.
			if (seen++ == index) {
				found = field.get();
				break;
			}
		}
	}
	// seen tells the two failures apart. With two int32 fields, index 2 leaves seen at 2 and gives
	// B_BAD_INDEX, while a type that no field has leaves it at 0 and gives B_BAD_TYPE. An empty
	// message gives B_BAD_TYPE even for B_ANY_TYPE.
	if (found == NULL)
		return seen == 0 ? B_BAD_TYPE : B_BAD_INDEX;
	// The name is the field's own storage in spite of the non-const pointer: the caller must
	// neither write to it nor free it, nor keep it once the field is renamed or removed.
	if (nameFound != NULL)
		*nameFound = const_cast<char*>(found->name.c_str());
	if (typeFound != NULL)
		*typeFound = found->type;
	if (countFound != NULL)
		*countFound = found->count;
	return B_OK;
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound) const
{
	return GetInfo(name, typeFound, countFound, NULL);
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const
{
	return GetInfo(name, typeFound, NULL, fixedSize);
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound, bool* fixedSize) const
{
	if (name == NULL)
		return B_BAD_VALUE;
	const MessageField* field = fBody->FindField(name);
	if (field == NULL) {
		// A missing name still sets the count to 0, so a caller that loops up to the count without
		// checking the status runs no rounds. The type and fixedSize results are left untouched.
		if (countFound != NULL)
			*countFound = 0;
		return B_NAME_NOT_FOUND;
	}
	if (typeFound != NULL)
		*typeFound = field->type;
	if (countFound != NULL)
		*countFound = field->count;
	if (fixedSize != NULL)
		*fixedSize = field->fixedSize;
	return B_OK;
}

// Counts fields, not items: a name with five values counts once.
int32 BMessage::CountNames(type_code type) const
{
	if (type == B_ANY_TYPE)
		return int32(fBody->fields.size());
	return int32(std::count_if(fBody->fields.begin(), fBody->fields.end(),
		[type](const std::unique_ptr<MessageField>& field) { return field->type == type; }));
}

bool BMessage::IsEmpty() const
{
	return fBody->fields.empty();
}

// True for codes made of an underscore and three capitals or digits, read from the highest byte
// down. For '_QIT' the top byte is '_', then shifts 16, 8 and 0 give 'Q', 'I' and 'T', so it is a
// system code; '_abc' fails at shift 16.
bool BMessage::IsSystem() const
{
	if (char(what >> 24) != '_')
		return false;
	for (int shift = 16; shift >= 0; shift -= 8) {
		char c = char(what >> shift);
		if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
			return false;
	}
	return true;
}

bool BMessage::IsReply() const
{
	return fBody->isReply;
}

void BMessage::PrintToStream() const
{
	printf("%s\n", ToString().c_str());
}

std::string BMessage::ToString() const
{
	return fBody->ToString(what, 0);
}

status_t BMessage::Rename(const char* oldEntry, const char* newEntry)
{
	try {
		return fBody->RenameField(oldEntry, newEntry);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
}

bool BMessage::HasSameData(const BMessage& other) const
{
	return what == other.what && fBody->HasSameData(*other.fBody);
}

// delivery

bool BMessage::WasDelivered() const
{
	return fBody->delivered;
}

// A message that was given no reply path has no waiting source; the path itself knows whether the
// sender still waits.
bool BMessage::IsSourceWaiting() const
{
	return fBody->replyPath && fBody->replyPath->IsSourceWaiting();
}

bool BMessage::IsSourceRemote() const
{
	return fBody->replyPath && fBody->replyPath->IsRemote();
}

BMessenger BMessage::ReturnAddress() const
{
	// Without a path the result is a default-constructed messenger, so callers get a value in
	// either case and have to check whether it has a target.
	if (!fBody->replyPath)
		return BMessenger();
	return fBody->replyPath->ReturnAddress();
}

const BMessage* BMessage::Previous() const
{
	return NULL;
}

bool BMessage::WasDropped() const
{
	return fBody->dropped;
}

// Returns what SetDropped stored, without looking at the dropped flag; the points say something
// only when WasDropped() is true.
BPoint BMessage::DropPoint(BPoint* offset) const
{
	if (offset != NULL)
		*offset = fBody->dropOffset;
	return fBody->dropPoint;
}

// replies

status_t BMessage::SendReply(uint32 command, BHandler* replyTo)
{
	BMessage reply(command);
	return SendReply(&reply, replyTo);
}

status_t BMessage::SendReply(BMessage* reply, BHandler*, bigtime_t timeout)
{
	if (!fBody->replyPath)
		return B_BAD_REPLY;
	if (reply == NULL)
		return B_BAD_VALUE;
	// The mark goes on the caller's own message and stays there after the call, even when the
	// delivery fails. The checks above come first, so a refused call leaves the reply unmarked.
	BPrivate::MessageAccess::SetIsReply(reply, true);
	return fBody->replyPath->Deliver(reply, timeout);
}

status_t BMessage::SendReply(BMessage* reply, BMessenger, bigtime_t timeout)
{
	// The cast selects the BHandler overload. A bare NULL would fit the overload with a second
	// BMessage just as well, and the call would be ambiguous.
	return SendReply(reply, static_cast<BHandler*>(NULL), timeout);
}

status_t BMessage::SendReply(uint32 command, BMessage* replyToReply)
{
	BMessage reply(command);
	return SendReply(&reply, replyToReply);
}

status_t BMessage::SendReply(BMessage* reply, BMessage* replyToReply, bigtime_t sendTimeout, bigtime_t)
{
	if (!fBody->replyPath)
		return B_BAD_REPLY;
	// Waiting for an answer to a reply needs a way back that paths lack yet.
	if (replyToReply != NULL)
		return B_UNSUPPORTED;
	return SendReply(reply, static_cast<BHandler*>(NULL), sendTimeout);
}

// flattening

ssize_t BMessage::FlattenedSize() const
{
	return fBody->FlattenedSize();
}

status_t BMessage::Flatten(char* buffer, ssize_t size) const
{
	if (buffer == NULL)
		return B_BAD_VALUE;
	ssize_t needed = FlattenedSize();
	// Nothing is flattened that Unflatten would refuse.
	if (size < needed || needed > B_MESSAGE_MAX_FLATTENED_SIZE)
		return B_BAD_VALUE;
	// Passes the needed size, not the caller's, so a larger buffer is fine and the caller learns
	// the used length from FlattenedSize().
	fBody->FlattenTo(what, buffer, needed);
	return B_OK;
}

status_t BMessage::Flatten(BDataIO* stream, ssize_t* size) const
{
	if (stream == NULL)
		return B_BAD_VALUE;
	ssize_t needed = FlattenedSize();
	if (needed > B_MESSAGE_MAX_FLATTENED_SIZE)
		return B_BAD_VALUE;
	// The whole message is built in memory first, so a lack of memory shows before a single byte
	// has reached the stream. The nothrow form makes it a status instead of an exception.
	std::unique_ptr<char[]> buffer(new (std::nothrow) char[needed]);
	if (!buffer)
		return B_NO_MEMORY;
	fBody->FlattenTo(what, buffer.get(), needed);
	// A failed write may have left part of the message in the stream; *size is set only when all
	// of it went out.
	status_t status = stream->WriteExactly(buffer.get(), needed);
	if (status == B_OK && size != NULL)
		*size = needed;
	return status;
}

// No length is given here, so the buffer must hold a full header and after it as many bytes as
// that header announces; callers that know the length should pass it to the other overload.
status_t BMessage::Unflatten(const char* flatBuffer)
{
	if (flatBuffer == NULL)
		return Unflatten(flatBuffer, 0);
	size_t total;
	status_t status = BPrivate::flattened_message_size(flatBuffer, BPrivate::kFlattenedHeaderSize, &total);
	if (status != B_OK) {
		// A header that fails its check empties the message, as a failed parse does, but the
		// caller gets the status of the header check and not the B_BAD_VALUE of this inner call.
		Unflatten(NULL, 0);
		return status;
	}
	return Unflatten(flatBuffer, ssize_t(total));
}

// Replaces the code and all fields with those parsed from the bytes. NULL or a negative size skips
// the parse and keeps the initial B_BAD_VALUE, which other overloads use to empty the message.
// After any failure the message has no fields and a `what` of 0, so old content cannot be mistaken
// for new.
status_t BMessage::Unflatten(const char* flatBuffer, ssize_t size)
{
	// The input may lie in this message's own storage: the old body goes
	// only once the new one is complete.
	status_t status = B_BAD_VALUE;
	MessageBody* body = NULL;
	uint32 newWhat = 0;
	if (flatBuffer != NULL && size >= 0) {
		try {
			body = new MessageBody;
			size_t used;
			uint8 depth;
			status = BPrivate::parse_flattened_message(flatBuffer, size, 0, &newWhat, body, &used, &depth);
		} catch (const std::bad_alloc&) {
			status = B_NO_MEMORY;
		}
	}
	if (status != B_OK) {
		// The parse may have filled part of the body before it failed, so that body is dropped for
		// an empty one. When the first allocation was what failed, body is still NULL and the
		// delete does nothing.
		delete body;
		body = new MessageBody;
		newWhat = 0;
	}
	// Strings, data and names that FindString, FindData or GetInfo pointed to belong to the old
	// body and end with it.
	delete fBody;
	fBody = body;
	what = newWhat;
	return status;
}

// Reads exactly one message: the header first, then as many more bytes as the header announces.
// Nothing beyond that is taken, so the next message can be read from the same stream. Errors on
// the way collect in status, which also ends the loop.
status_t BMessage::Unflatten(BDataIO* stream)
{
	if (stream == NULL)
		return Unflatten(NULL, 0);

	std::vector<char> buffer;
	status_t status;
	try {
		buffer.resize(BPrivate::kFlattenedHeaderSize);
		status = stream->ReadExactly(buffer.data(), buffer.size());
		size_t total = 0;
		if (status == B_OK)
			status = BPrivate::flattened_message_size(buffer.data(), buffer.size(), &total);
		size_t have = buffer.size();
		while (status == B_OK && have < total) {
			// Takes as much as has already arrived, but at least the first chunk and no more than
			// the rest. From 100 KiB of a 1 MiB message the steps are 100, 200 and 400 KiB, then
			// the remaining 224. The buffer at most doubles each time once the first chunk is in,
			// and each piece must arrive before the next is allocated.
			size_t chunk = std::min(total - have, std::max(have, kFirstStreamChunk));
			buffer.resize(have + chunk);
			status = stream->ReadExactly(buffer.data() + have, chunk);
			have += chunk;
		}
	} catch (const std::bad_alloc&) {
		status = B_NO_MEMORY;
	}
	if (status != B_OK) {
		// The stream is not rewound: the bytes read so far are gone from it, and the message is
		// left empty.
		Unflatten(NULL, 0);
		return status;
	}
	return Unflatten(buffer.data(), ssize_t(buffer.size()));
}

// specifiers

status_t BMessage::AddSpecifier(const char* property)
{
	if (property == NULL)
		return B_BAD_VALUE;
	// A specifier is a message itself: its `what` is the form and its fields are the arguments.
	// GetCurrentSpecifier reads the form from that code and looks for the field named "property",
	// so each of these overloads has to add one.
	BMessage specifier(B_DIRECT_SPECIFIER);
	status_t status = specifier.AddString("property", property);
	return status == B_OK ? AddSpecifier(&specifier) : status;
}

status_t BMessage::AddSpecifier(const char* property, int32 index)
{
	if (property == NULL)
		return B_BAD_VALUE;
	// The index is stored as given; whether it is in range is for the receiver to decide, who
	// knows the property.
	BMessage specifier(B_INDEX_SPECIFIER);
	status_t status = specifier.AddString("property", property);
	if (status == B_OK)
		status = specifier.AddInt32("index", index);
	return status == B_OK ? AddSpecifier(&specifier) : status;
}

status_t BMessage::AddSpecifier(const char* property, int32 index, int32 range)
{
	if (property == NULL)
		return B_BAD_VALUE;
	// Each step runs only if the one before succeeded, so a specifier that lacks a part is not
	// added.
	BMessage specifier(B_RANGE_SPECIFIER);
	status_t status = specifier.AddString("property", property);
	if (status == B_OK)
		status = specifier.AddInt32("index", index);
	if (status == B_OK)
		status = specifier.AddInt32("range", range);
	return status == B_OK ? AddSpecifier(&specifier) : status;
}

status_t BMessage::AddSpecifier(const char* property, const char* name)
{
	if (property == NULL || name == NULL)
		return B_BAD_VALUE;
	BMessage specifier(B_NAME_SPECIFIER);
	status_t status = specifier.AddString("property", property);
	if (status == B_OK)
		status = specifier.AddString("name", name);
	return status == B_OK ? AddSpecifier(&specifier) : status;
}

status_t BMessage::AddSpecifier(const BMessage* specifier)
{
	// AddMessage refuses a NULL specifier, so there is no check here, and on failure the current
	// specifier stays what it was.
	status_t status = AddMessage(kSpecifiersField, specifier);
	if (status != B_OK)
		return status;
	// Makes the newest specifier the current one: after the third is added the count is 3 and the
	// index 2. Specifiers are therefore resolved last added first, with PopSpecifier stepping
	// down. The field exists for certain, as the add has just succeeded.
	fBody->currentSpecifier = fBody->FindField(kSpecifiersField)->count - 1;
	return B_OK;
}

status_t BMessage::SetCurrentSpecifier(int32 index)
{
	const MessageField* field = fBody->FindField(kSpecifiersField);
	// A field of another type under this name counts as no specifiers at all.
	int32 count = field != NULL && field->type == B_MESSAGE_TYPE ? field->count : 0;
	if (index < 0 || index >= count)
		return B_BAD_INDEX;
	fBody->currentSpecifier = index;
	return B_OK;
}

// *index is set even when the call fails; a negative value means that no specifier is current,
// either because none was added or because all were popped.
status_t BMessage::GetCurrentSpecifier(int32* index, BMessage* specifier, int32* form, const char** property) const
{
	if (index != NULL)
		*index = fBody->currentSpecifier;
	if (fBody->currentSpecifier < 0)
		return B_BAD_SCRIPT_SYNTAX;

	const BMessage* current;
	try {
		// The body keeps the unflattened specifier. *property points into it and so remains usable
		// after this call, which it would not if the specifier were a local message here.
		current = fBody->CachedSpecifier(fBody->currentSpecifier);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	if (current == NULL)
		return B_BAD_SCRIPT_SYNTAX;
	if (specifier != NULL)
		*specifier = *current;
	if (form != NULL)
		*form = int32(current->what);
	// By now *specifier and *form are filled in, so a specifier without a property gives an error
	// but still leaves those two results.
	if (property != NULL && current->FindString("property", property) != B_OK)
		return B_BAD_SCRIPT_SYNTAX;
	return B_OK;
}

// Tells whether specifiers are stored, not whether one is still current: it stays true after the
// last one has been popped.
bool BMessage::HasSpecifiers() const
{
	const MessageField* field = fBody->FindField(kSpecifiersField);
	return field != NULL && field->type == B_MESSAGE_TYPE && field->count > 0;
}

status_t BMessage::PopSpecifier()
{
	if (fBody->currentSpecifier < 0)
		return B_BAD_VALUE;
	// Only the index moves and the specifier stays in the message, so SetCurrentSpecifier can go
	// back to it. From index 0 this reaches -1, and a further pop gives B_BAD_VALUE.
	fBody->currentSpecifier--;
	return B_OK;
}

// typed values

#define DEFINE_FIXED_TYPE(Name, Type, typeCode)                                                                        \
	status_t BMessage::Add##Name(const char* name, Type value)                                                         \
	{                                                                                                                  \
		return add_item(fBody, name, typeCode, &value, sizeof(value), true);                                           \
	}                                                                                                                  \
	status_t BMessage::Find##Name(const char* name, Type* value) const                                                 \
	{                                                                                                                  \
		return find_value(fBody, name, typeCode, 0, value);                                                            \
	}                                                                                                                  \
	status_t BMessage::Find##Name(const char* name, int32 index, Type* value) const                                    \
	{                                                                                                                  \
		return find_value(fBody, name, typeCode, index, value);                                                        \
	}                                                                                                                  \
	status_t BMessage::Replace##Name(const char* name, Type value)                                                     \
	{                                                                                                                  \
		return replace_item(fBody, name, typeCode, 0, &value, sizeof(value));                                          \
	}                                                                                                                  \
	status_t BMessage::Replace##Name(const char* name, int32 index, Type value)                                        \
	{                                                                                                                  \
		return replace_item(fBody, name, typeCode, index, &value, sizeof(value));                                      \
	}                                                                                                                  \
	bool BMessage::Has##Name(const char* name, int32 index) const                                                      \
	{                                                                                                                  \
		return HasData(name, typeCode, index);                                                                         \
	}                                                                                                                  \
	Type BMessage::Get##Name(const char* name, Type defaultValue) const                                                \
	{                                                                                                                  \
		Type value;                                                                                                    \
		return find_value(fBody, name, typeCode, 0, &value) == B_OK ? value : defaultValue;                            \
	}

// These finders return the value itself and so cannot report a failure: a missing item and a
// stored 0 look the same. Callers that need the difference use the form that returns a status.
#define DEFINE_VALUE_FIND(Name, Type, typeCode, missing)                                                               \
	Type BMessage::Find##Name(const char* name, int32 index) const                                                     \
	{                                                                                                                  \
		Type value;                                                                                                    \
		return find_value(fBody, name, typeCode, index, &value) == B_OK ? value : missing;                             \
	}

// Each line defines seven methods, for example AddRect, two FindRect, two ReplaceRect, HasRect and
// GetRect. The type code and the C++ type belong together: the code is used to look the item up,
// and sizeof of the type must equal the stored size.
DEFINE_FIXED_TYPE(Rect, BRect, B_RECT_TYPE)
DEFINE_FIXED_TYPE(Point, BPoint, B_POINT_TYPE)
DEFINE_FIXED_TYPE(Int8, int8, B_INT8_TYPE)
DEFINE_FIXED_TYPE(UInt8, uint8, B_UINT8_TYPE)
DEFINE_FIXED_TYPE(Int16, int16, B_INT16_TYPE)
DEFINE_FIXED_TYPE(UInt16, uint16, B_UINT16_TYPE)
DEFINE_FIXED_TYPE(Int32, int32, B_INT32_TYPE)
DEFINE_FIXED_TYPE(UInt32, uint32, B_UINT32_TYPE)
DEFINE_FIXED_TYPE(Int64, int64, B_INT64_TYPE)
DEFINE_FIXED_TYPE(UInt64, uint64, B_UINT64_TYPE)
DEFINE_FIXED_TYPE(Float, float, B_FLOAT_TYPE)
DEFINE_FIXED_TYPE(Double, double, B_DOUBLE_TYPE)

DEFINE_VALUE_FIND(Rect, BRect, B_RECT_TYPE, BRect())
DEFINE_VALUE_FIND(Point, BPoint, B_POINT_TYPE, BPoint())
DEFINE_VALUE_FIND(Int8, int8, B_INT8_TYPE, 0)
DEFINE_VALUE_FIND(Int16, int16, B_INT16_TYPE, 0)
DEFINE_VALUE_FIND(Int32, int32, B_INT32_TYPE, 0)
DEFINE_VALUE_FIND(Int64, int64, B_INT64_TYPE, 0)
DEFINE_VALUE_FIND(Float, float, B_FLOAT_TYPE, 0)
DEFINE_VALUE_FIND(Double, double, B_DOUBLE_TYPE, 0)

#undef DEFINE_FIXED_TYPE
#undef DEFINE_VALUE_FIND

// Bools are one byte, 1 or 0, whatever the compiler's bool is.

status_t BMessage::AddBool(const char* name, bool value)
{
	uint8 byte = value ? 1 : 0;
	return add_item(fBody, name, B_BOOL_TYPE, &byte, sizeof(byte), true);
}

status_t BMessage::FindBool(const char* name, bool* value) const
{
	return FindBool(name, 0, value);
}

status_t BMessage::FindBool(const char* name, int32 index, bool* value) const
{
	if (value == NULL)
		return B_BAD_VALUE;
	// Read as a byte and turned into a bool by comparison: any value but 0 is true, and the
	// caller's variable stays untouched on failure.
	uint8 byte;
	status_t status = find_value(fBody, name, B_BOOL_TYPE, index, &byte);
	if (status == B_OK)
		*value = byte != 0;
	return status;
}

status_t BMessage::ReplaceBool(const char* name, bool value)
{
	return ReplaceBool(name, 0, value);
}

status_t BMessage::ReplaceBool(const char* name, int32 index, bool value)
{
	uint8 byte = value ? 1 : 0;
	return replace_item(fBody, name, B_BOOL_TYPE, index, &byte, sizeof(byte));
}

bool BMessage::HasBool(const char* name, int32 index) const
{
	return HasData(name, B_BOOL_TYPE, index);
}

bool BMessage::FindBool(const char* name, int32 index) const
{
	bool value;
	// The order matters: value is uninitialised until FindBool has returned B_OK. A missing item
	// reads as false.
	return FindBool(name, index, &value) == B_OK && value;
}

bool BMessage::GetBool(const char* name, bool defaultValue) const
{
	bool value;
	return FindBool(name, 0, &value) == B_OK ? value : defaultValue;
}

// Strings keep their terminating NUL, so a found string can be used in place.

status_t BMessage::AddString(const char* name, const char* string)
{
	if (string == NULL)
		return B_BAD_VALUE;
	// The NUL is counted in, so "abc" is stored as 4 bytes. Items may differ in length, hence no
	// fixed size.
	return add_item(fBody, name, B_STRING_TYPE, string, strlen(string) + 1, false);
}

status_t BMessage::AddString(const char* name, const std::string& string)
{
	return add_item(fBody, name, B_STRING_TYPE, string.c_str(), string.size() + 1, false);
}

status_t BMessage::FindString(const char* name, const char** string) const
{
	return FindString(name, 0, string);
}

// Gives a pointer into the message, not a copy. It must not be freed, and it holds only until the
// item is changed or removed or the message is reassigned, unflattened or deleted.
status_t BMessage::FindString(const char* name, int32 index, const char** string) const
{
	if (string == NULL)
		return B_BAD_VALUE;
	const char* data;
	size_t size;
	status_t status = fBody->FindItem(name, B_STRING_TYPE, index, &data, &size);
	if (status == B_OK)
		*string = data;
	return status;
}

status_t BMessage::FindString(const char* name, std::string* string) const
{
	return FindString(name, 0, string);
}

status_t BMessage::FindString(const char* name, int32 index, std::string* string) const
{
	if (string == NULL)
		return B_BAD_VALUE;
	const char* data;
	status_t status = FindString(name, index, &data);
	// This form copies the characters, so the result outlives the message.
	if (status == B_OK)
		string->assign(data);
	return status;
}

status_t BMessage::ReplaceString(const char* name, const char* string)
{
	return ReplaceString(name, 0, string);
}

status_t BMessage::ReplaceString(const char* name, int32 index, const char* string)
{
	if (string == NULL)
		return B_BAD_VALUE;
	return replace_item(fBody, name, B_STRING_TYPE, index, string, strlen(string) + 1);
}

bool BMessage::HasString(const char* name, int32 index) const
{
	return HasData(name, B_STRING_TYPE, index);
}

const char* BMessage::FindString(const char* name, int32 index) const
{
	const char* string;
	return FindString(name, index, &string) == B_OK ? string : NULL;
}

// The result is either the message's own storage or the very pointer the caller passed as default,
// so it must not be freed in either case.
const char* BMessage::GetString(const char* name, const char* defaultValue) const
{
	const char* string;
	return FindString(name, 0, &string) == B_OK ? string : defaultValue;
}

// Pointers are only meaningful within the team that added them.

status_t BMessage::AddPointer(const char* name, const void* pointer)
{
	// Takes the address of the parameter: the pointer's own value is stored, 8 bytes on a 64-bit
	// system, and not what it points to. The message does not own that object.
	return add_item(fBody, name, B_POINTER_TYPE, &pointer, sizeof(pointer), true);
}

status_t BMessage::FindPointer(const char* name, void** pointer) const
{
	return find_value(fBody, name, B_POINTER_TYPE, 0, pointer);
}

status_t BMessage::FindPointer(const char* name, int32 index, void** pointer) const
{
	return find_value(fBody, name, B_POINTER_TYPE, index, pointer);
}

status_t BMessage::ReplacePointer(const char* name, const void* pointer)
{
	return ReplacePointer(name, 0, pointer);
}

status_t BMessage::ReplacePointer(const char* name, int32 index, const void* pointer)
{
	return replace_item(fBody, name, B_POINTER_TYPE, index, &pointer, sizeof(pointer));
}

bool BMessage::HasPointer(const char* name, int32 index) const
{
	return HasData(name, B_POINTER_TYPE, index);
}

// Messengers travel as (team, looper token, handler token).

status_t BMessage::AddMessenger(const char* name, BMessenger messenger)
{
	int32 address[3];
	messenger_address(messenger, address);
	return add_item(fBody, name, B_MESSENGER_TYPE, address, kMessengerFieldSize, true);
}

status_t BMessage::FindMessenger(const char* name, BMessenger* messenger) const
{
	return FindMessenger(name, 0, messenger);
}

status_t BMessage::FindMessenger(const char* name, int32 index, BMessenger* messenger) const
{
	if (messenger == NULL)
		return B_BAD_VALUE;
	const char* data;
	size_t size;
	status_t status = fBody->FindItem(name, B_MESSENGER_TYPE, index, &data, &size);
	if (status != B_OK)
		return status;
	int32 address[3];
	memcpy(address, data, sizeof(address));
	BPrivate::MessengerAccess::Set(messenger, address[0], address[1], address[2]);
	return B_OK;
}

status_t BMessage::ReplaceMessenger(const char* name, BMessenger messenger)
{
	return ReplaceMessenger(name, 0, messenger);
}

status_t BMessage::ReplaceMessenger(const char* name, int32 index, BMessenger messenger)
{
	int32 address[3];
	messenger_address(messenger, address);
	return replace_item(fBody, name, B_MESSENGER_TYPE, index, address, kMessengerFieldSize);
}

bool BMessage::HasMessenger(const char* name, int32 index) const
{
	return HasData(name, B_MESSENGER_TYPE, index);
}

// Refs are kept in the storage kit's flattened form.

status_t BMessage::AddRef(const char* name, const entry_ref* ref)
{
	std::vector<char> buffer;
	status_t status = flatten_ref(ref, &buffer);
	if (status != B_OK)
		return status;
	// Not of fixed size, since the length of a flattened ref varies with the name in it.
	return add_item(fBody, name, B_REF_TYPE, buffer.data(), buffer.size(), false);
}

status_t BMessage::FindRef(const char* name, entry_ref* ref) const
{
	return FindRef(name, 0, ref);
}

status_t BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const
{
	if (ref == NULL)
		return B_BAD_VALUE;
	const char* data;
	size_t size;
	status_t status = fBody->FindItem(name, B_REF_TYPE, index, &data, &size);
	if (status != B_OK)
		return status;
	// Finding the item is only half of it: rebuilding the ref can fail too, and that status goes
	// to the caller.
	return BPrivate::unflatten_ref(ref, data, ssize_t(size));
}

status_t BMessage::ReplaceRef(const char* name, const entry_ref* ref)
{
	return ReplaceRef(name, 0, ref);
}

status_t BMessage::ReplaceRef(const char* name, int32 index, const entry_ref* ref)
{
	std::vector<char> buffer;
	status_t status = flatten_ref(ref, &buffer);
	if (status != B_OK)
		return status;
	return replace_item(fBody, name, B_REF_TYPE, index, buffer.data(), buffer.size());
}

bool BMessage::HasRef(const char* name, int32 index) const
{
	return HasData(name, B_REF_TYPE, index);
}

// Messages are kept flattened; their nesting depth is tracked so that no
// message is built that could not be unflattened.

status_t BMessage::AddMessage(const char* name, const BMessage* message)
{
	if (message == NULL)
		return B_BAD_VALUE;
	// The inner message adds one level to those it already holds. The sum is kept in an int32 and
	// checked against the limit before it is narrowed to uint8 below.
	int32 depth = message->fBody->NestingDepth() + 1;
	if (depth > B_MESSAGE_MAX_NESTING)
		return B_BAD_VALUE;
	// The copy in this buffer is complete before the body changes, so a message can even be added
	// to itself, and later changes to the inner message do not reach the stored one.
	std::vector<char> buffer;
	status_t status = BPrivate::flatten_message(*message, &buffer);
	if (status != B_OK)
		return status;
	return add_item(fBody, name, B_MESSAGE_TYPE, buffer.data(), buffer.size(), false, 1, uint8(depth));
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const
{
	return FindMessage(name, 0, message);
}

status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
	if (message == NULL)
		return B_BAD_VALUE;
	const char* data;
	size_t size;
	status_t status = fBody->FindItem(name, B_MESSAGE_TYPE, index, &data, &size);
	if (status != B_OK)
		return status;
	// The result may be this very message, whose body holds the bytes being read; Unflatten parses
	// them before it deletes that body. A failed lookup leaves the result alone, a failed parse
	// empties it.
	return message->Unflatten(data, ssize_t(size));
}

status_t BMessage::ReplaceMessage(const char* name, const BMessage* message)
{
	return ReplaceMessage(name, 0, message);
}

status_t BMessage::ReplaceMessage(const char* name, int32 index, const BMessage* message)
{
	if (message == NULL)
		return B_BAD_VALUE;
	int32 depth = message->fBody->NestingDepth() + 1;
	if (depth > B_MESSAGE_MAX_NESTING)
		return B_BAD_VALUE;
	// The new message is flattened before the stored one is touched, so a failure here leaves the
	// old item in place.
	std::vector<char> buffer;
	status_t status = BPrivate::flatten_message(*message, &buffer);
	if (status != B_OK)
		return status;
	return replace_item(fBody, name, B_MESSAGE_TYPE, index, buffer.data(), buffer.size(), uint8(depth));
}

bool BMessage::HasMessage(const char* name, int32 index) const
{
	return HasData(name, B_MESSAGE_TYPE, index);
}

// Flattenable objects are kept as their own flattened bytes under their
// own type code.

status_t BMessage::AddFlat(const char* name, BFlattenable* object, int32 count)
{
	// The cast selects the const overload; without it this method would call itself without end.
	return AddFlat(name, static_cast<const BFlattenable*>(object), count);
}

status_t BMessage::AddFlat(const char* name, const BFlattenable* object, int32 count)
{
	if (object == NULL)
		return B_BAD_VALUE;
	std::vector<char> buffer;
	status_t status = flatten_object(object, &buffer);
	if (status != B_OK)
		return status;
	// Goes through AddData and not straight to add_item: the type code is the object's choice and
	// may be one with rules for its content, so the bytes are checked and their nesting depth is
	// found.
	return AddData(name, object->TypeCode(), buffer.data(), buffer.size(), object->IsFixedSize(), count);
}

status_t BMessage::FindFlat(const char* name, BFlattenable* object) const
{
	return FindFlat(name, 0, object);
}

status_t BMessage::FindFlat(const char* name, int32 index, BFlattenable* object) const
{
	// Looks up the field by name alone, because an object may accept more than its own type code:
	// AllowsTypeCode decides on the type found. That is tested before the index, so a wrong type
	// gives B_BAD_TYPE even when the index is out of range as well.
	if (name == NULL || object == NULL)
		return B_BAD_VALUE;
	const MessageField* field = fBody->FindField(name);
	if (field == NULL)
		return B_NAME_NOT_FOUND;
	if (!object->AllowsTypeCode(field->type))
		return B_BAD_TYPE;
	if (index < 0 || index >= field->count)
		return B_BAD_INDEX;
	size_t size;
	const char* data = field->ItemData(index, &size);
	return object->Unflatten(field->type, data, ssize_t(size));
}

status_t BMessage::ReplaceFlat(const char* name, BFlattenable* object)
{
	return ReplaceFlat(name, 0, static_cast<const BFlattenable*>(object));
}

status_t BMessage::ReplaceFlat(const char* name, int32 index, BFlattenable* object)
{
	return ReplaceFlat(name, index, static_cast<const BFlattenable*>(object));
}

status_t BMessage::ReplaceFlat(const char* name, const BFlattenable* object)
{
	return ReplaceFlat(name, 0, object);
}

status_t BMessage::ReplaceFlat(const char* name, int32 index, const BFlattenable* object)
{
	if (object == NULL)
		return B_BAD_VALUE;
	std::vector<char> buffer;
	status_t status = flatten_object(object, &buffer);
	if (status != B_OK)
		return status;
	return ReplaceData(name, object->TypeCode(), index, buffer.data(), buffer.size());
}

bool BMessage::HasFlat(const char* name, const BFlattenable* object) const
{
	return HasFlat(name, 0, object);
}

bool BMessage::HasFlat(const char* name, int32 index, const BFlattenable* object) const
{
	// Compares with the object's own type code only. FindFlat may thus succeed on a field of
	// another type the object allows while this returns false.
	return object != NULL && HasData(name, object->TypeCode(), index);
}

// Raw data, of any type.

status_t BMessage::AddData(
	const char* name, type_code type, const void* data, ssize_t numBytes, bool isFixedSize, int32 count)
{
	// NULL is refused even for zero bytes, which check_item alone would let through.
	if (data == NULL)
		return B_BAD_VALUE;
	uint8 depth;
	// Fills in depth, which matters when the bytes are themselves a flattened message: the body
	// must count those levels as if AddMessage had added them.
	status_t status = check_item(type, data, numBytes, &depth);
	if (status != B_OK)
		return status;
	return add_item(fBody, name, type, data, numBytes, isFixedSize, count, depth);
}

status_t BMessage::FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const
{
	return FindData(name, type, 0, data, numBytes);
}

// *data points into the message's own storage and ends with the item, as a found string does.
// numBytes may be NULL, for callers who know the size; neither result is written on failure.
status_t BMessage::FindData(const char* name, type_code type, int32 index, const void** data, ssize_t* numBytes) const
{
	if (data == NULL)
		return B_BAD_VALUE;
	const char* found;
	size_t size;
	status_t status = fBody->FindItem(name, type, index, &found, &size);
	if (status != B_OK)
		return status;
	*data = found;
	if (numBytes != NULL)
		*numBytes = ssize_t(size);
	return B_OK;
}

status_t BMessage::ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes)
{
	return ReplaceData(name, type, 0, data, numBytes);
}

status_t BMessage::ReplaceData(const char* name, type_code type, int32 index, const void* data, ssize_t numBytes)
{
	if (data == NULL)
		return B_BAD_VALUE;
	uint8 depth;
	// The same check as in AddData, made before the old item is touched: refused bytes leave the
	// message as it was.
	status_t status = check_item(type, data, numBytes, &depth);
	if (status != B_OK)
		return status;
	return replace_item(fBody, name, type, index, data, numBytes, depth);
}

// The other Has methods end here. It asks for an item of exactly this type at this index, so a
// name that exists with another type counts as missing.
bool BMessage::HasData(const char* name, type_code type, int32 index) const
{
	const char* data;
	size_t size;
	return fBody->FindItem(name, type, index, &data, &size) == B_OK;
}

// removing

status_t BMessage::RemoveData(const char* name, int32 index)
{
	try {
		return fBody->RemoveItem(name, index);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
}

status_t BMessage::RemoveName(const char* name)
{
	// Removes the field with all its items, where RemoveData takes out a single one.
	return fBody->RemoveField(name);
}

status_t BMessage::MakeEmpty()
{
	// Only the fields are cleared here and `what` keeps its value, unlike after a failed
	// Unflatten, which sets it to 0.
	fBody->ClearFields();
	return B_OK;
}

// platform access

namespace BPrivate {

ReplyPath::~ReplyPath()
{}

void MessageAccess::SetReplyPath(BMessage* message, std::shared_ptr<ReplyPath> path)
{
	// The message takes a share in the path and so keeps it alive. Setting an empty pointer takes
	// the way back away: SendReply then returns B_BAD_REPLY.
	message->fBody->replyPath = std::move(path);
}

// Returns a share of its own, so the path stays valid for the caller even if the message is
// deleted meanwhile. It is empty when no path was set.
std::shared_ptr<ReplyPath> MessageAccess::GetReplyPath(const BMessage* message)
{
	return message->fBody->replyPath;
}

void MessageAccess::SetTarget(BMessage* message, int32 handlerToken)
{
	// The token is stored as given, without looking for a handler that has it; whoever dispatches
	// the message has to resolve it.
	message->fBody->target = handlerToken;
}

int32 MessageAccess::Target(const BMessage* message)
{
	return message->fBody->target;
}

void MessageAccess::SetDelivered(BMessage* message, bool delivered)
{
	message->fBody->delivered = delivered;
}

void MessageAccess::SetIsReply(BMessage* message, bool isReply)
{
	message->fBody->isReply = isReply;
}

// Sets the flag together with both points, so that WasDropped() and DropPoint() agree.
void MessageAccess::SetDropped(BMessage* message, BPoint dropPoint, BPoint offset)
{
	message->fBody->dropped = true;
	message->fBody->dropPoint = dropPoint;
	message->fBody->dropOffset = offset;
}

// Fills the vector with exactly the flattened message, replacing what it held. The limit is tested
// before the vector grows, so a message too large to be unflattened again costs no allocation.
status_t flatten_message(const BMessage& message, std::vector<char>* bytes)
{
	ssize_t size = message.FlattenedSize();
	if (size < 0 || size > B_MESSAGE_MAX_FLATTENED_SIZE)
		return B_BAD_VALUE;
	try {
		bytes->resize(size_t(size));
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	return message.Flatten(bytes->data(), size);
}

} // namespace BPrivate

// Room for a later minor version.
void BMessage::_ReservedMessage1()
{}
void BMessage::_ReservedMessage2()
{}
void BMessage::_ReservedMessage3()
{}
