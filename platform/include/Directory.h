#pragma once

#include <SupportDefs.h>

#include <sys/types.h>

// Creates the folder at path and every missing folder above it. B_OK when it
// is already a folder; B_NOT_A_DIRECTORY when a component is something else.
B_EXPORT status_t create_directory(const char* path, mode_t mode);
