#pragma once

// The layer shell's generated client code, whose request names an argument
// "namespace", as the protocol does: a word C++ keeps for itself.
#define namespace layer_namespace
#include "wlr-layer-shell-unstable-v1-client.h"
#undef namespace
