#pragma once

// What the platform's shared library shows to the programs that link it;
// the kits are built with everything else hidden. B_EXPORT marks the API.
// B_PRIVATE_EXPORT marks a private part that the platform's own programs,
// tools and tests use; it is no API and may change with any release.
#define B_EXPORT __attribute__((visibility("default")))
#define B_PRIVATE_EXPORT __attribute__((visibility("default")))
