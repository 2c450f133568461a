/*
 * Exercises BFile and BNode on real files: open modes, positions and sizes, whole transfers,
 * refused kinds of file, errors and locks. Each test works in temporary folders it asks for
 * itself, so none depends on what another left behind. Files are prepared, and many results
 * checked, by helpers or system calls outside the classes under test, so that a mistake in BFile
 * cannot hide itself. FileProbe opens the way to the descriptor where its flags matter.
 */
#include <File.h>

#include <Entry.h>
#include <Node.h>

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Follows symbolic links, and takes any failure of stat() as absence.
bool exists(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0;
}

// Reaches the descriptor to check how it was opened.
class FileProbe : public BFile {
public:
	using BFile::BFile;
	// The descriptor still belongs to the BFile; callers may query it but must not close it.
	int Descriptor() const { return fFd; }
};

} // namespace

TEST(FileTest, OpenModes)
{
	struct Case {
		const char* what;
		bool existing;
		uint32 mode;
		status_t status;
		// The file's contents afterwards; NULL when there is no file.
		const char* after;
	};
	// Some rows are easy to get wrong: erasing works even with read-only access, B_FAIL_IF_EXISTS
	// has an effect just together with B_CREATE_FILE, and a refused open leaves the old contents
	// alone. An empty string means an empty file, unlike NULL.
	const Case cases[] = {
		{"read existing", true, B_READ_ONLY, B_OK, "old"},
		{"read missing", false, B_READ_ONLY, B_ENTRY_NOT_FOUND, NULL},
		{"write missing without create", false, B_WRITE_ONLY, B_ENTRY_NOT_FOUND, NULL},
		{"create missing", false, B_WRITE_ONLY | B_CREATE_FILE, B_OK, ""},
		{"create keeps existing", true, B_READ_WRITE | B_CREATE_FILE, B_OK, "old"},
		{"erase", true, B_READ_WRITE | B_ERASE_FILE, B_OK, ""},
		{"erase read-only", true, B_READ_ONLY | B_ERASE_FILE, B_OK, ""},
		{"erase missing without create", false, B_READ_WRITE | B_ERASE_FILE, B_ENTRY_NOT_FOUND, NULL},
		{"fail if exists", true, B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS, B_FILE_EXISTS, "old"},
		{"fail if exists, missing", false, B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS, B_OK, ""},
		{"fail if exists without create", true, B_READ_WRITE | B_FAIL_IF_EXISTS, B_OK, "old"},
		{"bad access mode", true, B_ACCESS_MODE_MASK, B_BAD_VALUE, "old"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		// A new folder for each case, so a file created by one row cannot turn a "missing" row
		// into an existing one.
		std::string path = test::MakeTemporaryFolder("mode") + "/file";
		if (c.existing) {
			ASSERT_TRUE(test::WriteFile(path, "old", 3));
		}
		BFile file(path.c_str(), c.mode);
		EXPECT_EQ(file.InitCheck(), c.status);
		EXPECT_EQ(exists(path), c.after != NULL);
		if (c.after != NULL) {
			// Read while the BFile is still open, so erasing has to happen on opening and not on
			// closing.
			EXPECT_EQ(test::ReadFile(path), c.after);
		}
	}
}

TEST(FileTest, OpenAtEndAppends)
{
	std::string path = test::MakeTemporaryFolder("end") + "/file";
	ASSERT_TRUE(test::WriteFile(path, "old", 3));
	BFile file(path.c_str(), B_WRITE_ONLY | B_OPEN_AT_END);
	ASSERT_EQ(file.InitCheck(), B_OK);
	EXPECT_EQ(file.Position(), 3);
	// Moving to the start must not matter: in this mode writes go to the end, which gives "oldnew"
	// and not "new".
	file.Seek(0, SEEK_SET);
	EXPECT_EQ(file.Write("new", 3), 3);
	EXPECT_EQ(test::ReadFile(path), "oldnew");
}

TEST(FileTest, SeekPositionAndSize)
{
	std::string path = test::MakeTemporaryFolder("seek") + "/file";
	BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
	ASSERT_EQ(file.InitCheck(), B_OK);
	ASSERT_EQ(file.Write("hello world", 11), 11);
	EXPECT_EQ(file.Position(), 11);

	char buffer[16] = {};
	EXPECT_EQ(file.Seek(0, SEEK_SET), 0);
	EXPECT_EQ(file.Read(buffer, 5), 5);
	EXPECT_EQ(std::string(buffer, 5), "hello");
	// Reading 5 bytes left the position at 5, so one further is 6. Five back from the end of 11
	// bytes is 6 as well.
	EXPECT_EQ(file.Seek(1, SEEK_CUR), 6);
	EXPECT_EQ(file.Seek(-5, SEEK_END), 6);
	// Neither a target before the start nor an unknown seek mode may move the position, which is
	// still 6 afterwards.
	EXPECT_LT(file.Seek(-1, SEEK_SET), 0);
	EXPECT_EQ(file.Seek(0, 99), B_BAD_VALUE);
	EXPECT_EQ(file.Position(), 6);

	// WriteAt and ReadAt take their own offset and leave the position at 6.
	EXPECT_EQ(file.WriteAt(0, "J", 1), 1);
	EXPECT_EQ(file.ReadAt(0, buffer, 5), 5);
	EXPECT_EQ(std::string(buffer, 5), "Jello");
	EXPECT_EQ(file.Position(), 6);
	EXPECT_EQ(file.ReadAt(-1, buffer, 1), B_BAD_VALUE);
	// An offset past the end is no error but reads 0 bytes, while a negative one is refused.
	EXPECT_EQ(file.ReadAt(100, buffer, 1), 0);

	off_t size = 0;
	EXPECT_EQ(file.SetSize(5), B_OK);
	EXPECT_EQ(file.GetSize(&size), B_OK);
	EXPECT_EQ(size, 5);
	// SetSize also grows a file, here from 5 bytes to 4096.
	EXPECT_EQ(file.SetSize(4096), B_OK);
	EXPECT_EQ(file.GetSize(&size), B_OK);
	EXPECT_EQ(size, 4096);
	EXPECT_EQ(file.SetSize(-1), B_BAD_VALUE);

	BFile reader(path.c_str(), B_READ_ONLY);
	EXPECT_TRUE(reader.IsReadable());
	EXPECT_FALSE(reader.IsWritable());
	EXPECT_NE(reader.SetSize(0), B_OK);
	EXPECT_LT(reader.Write("x", 1), 0);
}

TEST(FileTest, ReadWriteRoundTrip)
{
	std::string folder = test::MakeTemporaryFolder("trip");
	std::vector<char> data(1 << 20);
	// i * 7 alone repeats every 256 bytes. Adding i / 251 shifts the pattern, so byte 0 is 0 but
	// byte 256 is 1, and a block written to the wrong place is noticed.
	for (size_t i = 0; i < data.size(); i++)
		data[i] = char(i * 7 + i / 251);

	// Made before the file exists; the reference is fetched once the file has been created.
	BEntry entry((folder + "/data").c_str());
	{
		// The scope closes the file before it is opened again for reading.
		BFile file(&entry, B_WRITE_ONLY | B_CREATE_FILE);
		ASSERT_EQ(file.InitCheck(), B_OK);
		EXPECT_FALSE(file.IsReadable());
		EXPECT_TRUE(file.IsWritable());
		EXPECT_EQ(file.WriteExactly(data.data(), data.size()), B_OK);
	}
	entry_ref ref;
	ASSERT_EQ(entry.GetRef(&ref), B_OK);
	BFile file(&ref, B_READ_ONLY);
	ASSERT_EQ(file.InitCheck(), B_OK);
	std::vector<char> back(data.size());
	EXPECT_EQ(file.ReadExactly(back.data(), back.size()), B_OK);
	EXPECT_EQ(back, data);
	char extra;
	// At the end of the file Read gives 0, which shows that exactly the written length was there.
	EXPECT_EQ(file.Read(&extra, 1), 0);

	// Copies share the file and its position.
	BFile copy(file);
	EXPECT_EQ(copy.InitCheck(), B_OK);
	// The original has read all 1048576 bytes, so the copy starts there and not at 0.
	EXPECT_EQ(copy.Position(), off_t(data.size()));
}

// Before, a FIFO there blocked the open, or the first read, for ever.
TEST(FileTest, OnlyRegularFilesOpenAndNoneBlocks)
{
	std::string folder = test::MakeTemporaryFolder("kinds");
	std::string fifo = folder + "/fifo";
	std::string regular = folder + "/regular";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	ASSERT_TRUE(test::WriteFile(regular, "old", 3));
	ASSERT_EQ(symlink(fifo.c_str(), (folder + "/to-fifo").c_str()), 0);
	ASSERT_EQ(symlink(regular.c_str(), (folder + "/to-regular").c_str()), 0);
	// A pipe, a device and a link to the pipe. Nobody holds the pipe's other end, so an ordinary
	// open for reading would wait and hang the test.
	for (const std::string& path : {fifo, std::string("/dev/null"), folder + "/to-fifo"}) {
		for (uint32 mode : std::vector<uint32>{B_READ_ONLY, B_WRITE_ONLY, B_READ_WRITE, B_WRITE_ONLY | B_CREATE_FILE,
				 B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE}) {
			SCOPED_TRACE(path + " mode " + std::to_string(mode));
			EXPECT_EQ(BFile(path.c_str(), mode).InitCheck(), B_BAD_TYPE);
		}
	}
	// The kind of the link's target decides, so a link to a regular file opens.
	FileProbe linked((folder + "/to-regular").c_str(), B_READ_WRITE);
	ASSERT_EQ(linked.InitCheck(), B_OK);
	// Reads and writes wait as a file's do.
	EXPECT_EQ(fcntl(linked.Descriptor(), F_GETFL) & O_NONBLOCK, 0);
	EXPECT_EQ(linked.WriteAt(0, "new", 3), 3);
	EXPECT_EQ(test::ReadFile(regular), "new");
}

TEST(FileTest, Errors)
{
	std::string folder = test::MakeTemporaryFolder("errors");
	// B_CREATE_FILE creates the file but not the folders leading to it.
	EXPECT_EQ(BFile((folder + "/missing/file").c_str(), B_READ_WRITE | B_CREATE_FILE).InitCheck(), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(BFile(folder.c_str(), B_READ_ONLY).InitCheck(), B_IS_A_DIRECTORY);
	EXPECT_EQ(BFile(folder.c_str(), B_READ_WRITE).InitCheck(), B_IS_A_DIRECTORY);
	// The casts choose the constructor, since a bare NULL would fit several.
	EXPECT_EQ(BFile(static_cast<const char*>(NULL), B_READ_ONLY).InitCheck(), B_BAD_VALUE);
	EXPECT_EQ(BFile(static_cast<const entry_ref*>(NULL), B_READ_ONLY).InitCheck(), B_BAD_VALUE);

	BFile unset;
	char buffer[4];
	EXPECT_EQ(unset.InitCheck(), B_NO_INIT);
	EXPECT_EQ(unset.Read(buffer, sizeof(buffer)), B_NO_INIT);
	EXPECT_EQ(unset.Write(buffer, sizeof(buffer)), B_NO_INIT);
	EXPECT_FALSE(unset.IsReadable());

	FileProbe file((folder + "/file").c_str(), B_READ_WRITE | B_CREATE_FILE);
	ASSERT_EQ(file.InitCheck(), B_OK);
	// Close-on-exec keeps the descriptor from leaking into programs this process starts.
	EXPECT_NE(fcntl(file.Descriptor(), F_GETFD) & FD_CLOEXEC, 0);
	file.Unset();
	EXPECT_EQ(file.InitCheck(), B_NO_INIT);
}

TEST(FileTest, NodeStatAndLock)
{
	std::string folder = test::MakeTemporaryFolder("node");
	// A BNode opens a folder, which BFile refuses with B_IS_A_DIRECTORY.
	BNode node(folder.c_str());
	ASSERT_EQ(node.InitCheck(), B_OK);
	struct stat info;
	ASSERT_EQ(node.GetStat(&info), B_OK);
	EXPECT_TRUE(S_ISDIR(info.st_mode));
	EXPECT_EQ(BNode((folder + "/missing").c_str()).InitCheck(), B_ENTRY_NOT_FOUND);

	BNode other(folder.c_str());
	// Equality is about the node on disk: two objects opened separately on one folder are equal.
	EXPECT_TRUE(node == other);
	ASSERT_EQ(node.Lock(), B_OK);
	// The lock belongs to one object, so a second one in the same process is turned away, at once
	// and with B_BUSY, until the first unlocks.
	EXPECT_EQ(other.Lock(), B_BUSY);
	ASSERT_EQ(node.Unlock(), B_OK);
	EXPECT_EQ(other.Lock(), B_OK);
	EXPECT_EQ(node.Sync(), B_OK);
}
