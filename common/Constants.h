#pragma once

// The signatures by which the two programs find and launch each other.
extern const char* const HOLDRA_APP;
extern const char* const SKEVO_APP;

// The container's backing store, relative to the user settings folder.
extern const char* const BACKSTORE_PATH;
