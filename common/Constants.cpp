/*
 * Holds the single definitions of the strings that Constants.h declares extern.
 */
#include "Constants.h"

const char* const HOLDRA_APP = "application/x-vnd.tamo-Holdra";
const char* const SKEVO_APP = "application/x-vnd.tamo-Skevo";

const char* const BACKSTORE_PATH = "Holdra/Holdra_data";
