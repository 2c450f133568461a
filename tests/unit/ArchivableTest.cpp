#include <Archivable.h>
#include <Message.h>

#include <gtest/gtest.h>

#include <string>

// Found through its exported symbol, without any registration.
class ArchivedThing : public BArchivable {
public:
	ArchivedThing(int32 value) : fValue(value) {}
	ArchivedThing(BMessage* from) : BArchivable(from), fValue(from->FindInt32("value")) {}

	status_t Archive(BMessage* into, bool deep = true) const override
	{
		status_t status = BArchivable::Archive(into, deep);
		if (status == B_OK)
			status = into->AddInt32("value", fValue);
		return status;
	}

	static BArchivable* Instantiate(BMessage* from);

	int32 fValue;
};

// Out of line, as a class's own source defines it, so that the symbol exists
// although nothing here calls it.
BArchivable* ArchivedThing::Instantiate(BMessage* from)
{
	if (!validate_instantiation(from, "ArchivedThing"))
		return NULL;
	return new ArchivedThing(from);
}

namespace Nested {
class Inner : public BArchivable {
public:
	static BArchivable* Instantiate(BMessage*);
};

BArchivable* Inner::Instantiate(BMessage*)
{
	return new Inner;
}
} // namespace Nested

TEST(ArchivableTest, ArchiveNamesTheClassAndInstantiateFindsIt)
{
	ArchivedThing thing(42);
	BMessage archive;
	ASSERT_EQ(thing.Archive(&archive), B_OK);
	EXPECT_STREQ(archive.FindString("class"), "ArchivedThing");

	BArchivable* object = instantiate_object(&archive);
	ASSERT_NE(object, nullptr);
	ArchivedThing* copy = dynamic_cast<ArchivedThing*>(object);
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(copy->fValue, 42);
	delete object;
}

TEST(ArchivableTest, NestedNamesAndRefusals)
{
	BMessage nested;
	nested.AddString("class", "Nested::Inner");
	BArchivable* inner = instantiate_object(&nested);
	EXPECT_NE(dynamic_cast<Nested::Inner*>(inner), nullptr);
	delete inner;

	const char* refused[] = {"NoSuchClass", "", "Bad Name", "::Leading", "system; rm"};
	for (const char* name : refused) {
		BMessage archive;
		archive.AddString("class", name);
		EXPECT_EQ(instantiate_object(&archive), nullptr) << name;
	}
	BMessage empty;
	EXPECT_EQ(instantiate_object(&empty), nullptr);
	EXPECT_EQ(instantiate_object(NULL), nullptr);
	EXPECT_EQ(find_instantiation_func("NoSuchClass"), nullptr);
}

// The class lives only in the library that the application named in
// "add_on" names in its resources; the application's executable sits in
// this test's folder.
TEST(ArchivableTest, LoadsTheLibraryOfTheApplicationThatMadeTheArchive)
{
	BMessage archive;
	archive.AddString("class", "ShelfTestReplicant");
	archive.AddString("_name", "FromLibrary");
	archive.AddRect("_frame", BRect(0, 0, 9, 9));
	EXPECT_EQ(instantiate_object(&archive), nullptr) << "without \"add_on\" nothing is loaded";

	archive.AddString("add_on", "application/x-vnd.test-shelf-host");
	BArchivable* object = instantiate_object(&archive);
	EXPECT_NE(object, nullptr);
	delete object;

	BMessage elsewhere;
	elsewhere.AddString("class", "SomethingElse");
	elsewhere.AddString("add_on", "application/x-vnd.test-shelf-host/../../tmp");
	EXPECT_EQ(instantiate_object(&elsewhere), nullptr);
}
