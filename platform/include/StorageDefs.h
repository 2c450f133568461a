#pragma once

#include <SupportDefs.h>

#define B_DEV_NAME_LENGTH 128
#define B_FILE_NAME_LENGTH 256
#define B_PATH_NAME_LENGTH 1024
#define B_ATTR_NAME_LENGTH (B_FILE_NAME_LENGTH - 1)
#define B_MIME_TYPE_LENGTH (B_ATTR_NAME_LENGTH - 15)
#define B_MAX_SYMLINKS 16

// Open modes of a BFile. They are the platform's values, not Linux's open(2)
// flags: BFile translates them.
enum {
	B_READ_ONLY = 0,
	B_WRITE_ONLY = 1,
	B_READ_WRITE = 2,
	B_ACCESS_MODE_MASK = 3,

	// Create the file when it is missing; without it no file is created.
	B_CREATE_FILE = 0x0200,
	// Truncate the file to zero bytes, also when it is opened read-only.
	B_ERASE_FILE = 0x0400,
	// With B_CREATE_FILE: fail with B_FILE_EXISTS when the file is there.
	B_FAIL_IF_EXISTS = 0x0800,
	// Start at the end; every Write appends.
	B_OPEN_AT_END = 0x1000
};

enum node_flavor { B_FILE_NODE = 0x01, B_SYMLINK_NODE = 0x02, B_DIRECTORY_NODE = 0x04, B_ANY_NODE = 0x07 };
