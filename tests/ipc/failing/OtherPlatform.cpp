// A stand-in for another major version of the platform's library: it only
// has to exist under that name for a replicant library to need it.

extern "C" int other_platform_version()
{
	return 2;
}
