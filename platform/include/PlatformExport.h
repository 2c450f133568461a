#pragma once

// The headers are C++17: said here, where every class of the API is marked,
// rather than in some error deep inside one of them.
#if !defined(__cplusplus) || __cplusplus < 201703L
#error "the replicants headers need C++17 or later (-std=c++17)"
#endif

// What the platform's shared library shows to the programs that link it;
// the kits are built with everything else hidden. B_EXPORT marks the API.
// B_PRIVATE_EXPORT marks a private part that the platform's own programs,
// tools and tests use; it is no API and may change with any release.
#define B_EXPORT __attribute__((visibility("default")))
#define B_PRIVATE_EXPORT __attribute__((visibility("default")))
