#pragma once

// The main of a benchmark that looks at windows: a session with a display
// of its own and a probe of it, then the benchmarks. Everything started in
// the session ends before it returns.

#include <benchmark/benchmark.h>

#include "SystemSession.h"
#include "XProbe.h"

#include <cstdio>

namespace bench {

// setUp(session, probe) runs before the benchmarks and says whether they
// can; false, with the reason on standard error, when anything failed.
template <typename SetUp>
bool run_on_display(int argc, char** argv, SetUp setUp)
{
	SystemSession session;
	if (!session.IsReady() || !session.StartDisplay()) {
		fprintf(stderr, "could not start a display\n");
		return false;
	}
	XProbe probe;
	if (!probe.IsReady()) {
		fprintf(stderr, "could not reach the display\n");
		return false;
	}
	if (!setUp(session, probe))
		return false;
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return true;
}

} // namespace bench
