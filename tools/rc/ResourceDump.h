#pragma once

#include <SupportDefs.h>

#include <cstdio>

// Lists the resources of an executable or blob: type, id, name and size of
// each, then its contents: a string as text, a message in its ToString()
// form, anything else as hex.
status_t dump_resources(const char* path, FILE* out);
