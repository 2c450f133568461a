/*
 * Gives the platform's headers their fixed-width integer names, the types built on them for
 * status, time and codes, and a few small macros.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#include <Errors.h>
#include <PlatformExport.h>
#include <PlatformVersion.h>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

typedef unsigned char uchar;
typedef uint16 unichar;

typedef int32 status_t;
typedef int64 bigtime_t;
typedef uint32 type_code;
typedef uint32 perform_code;

// volatile forces a real load or store at each access, but makes no increment atomic between
// threads.
typedef volatile int32 vint32;
typedef volatile int64 vint64;

#ifndef NULL
#define NULL nullptr
#endif

#define B_EMPTY_STRING ""

#ifndef min_c
// The argument chosen is evaluated twice: min_c(i++, 5) with i at 3 yields 4 and leaves i at 5.
#define min_c(a, b) ((a) > (b) ? (b) : (a))
#endif
#ifndef max_c
#define max_c(a, b) ((a) > (b) ? (a) : (b))
#endif

// Four-character codes are read big-endian: 'tick' == 0x7469636B, which is
// what a multi-character literal gives with g++ and clang++.
#define B_FOUR_CHAR(a, b, c, d)                                                                                        \
	((uint32(uint8(a)) << 24) | (uint32(uint8(b)) << 16) | (uint32(uint8(c)) << 8) | uint32(uint8(d)))
