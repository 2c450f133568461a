// A replicant library linked against another major version of the
// platform's library, which the loader would bring in beside ours.

extern "C" int other_platform_version();

extern "C" int other_version_replicant()
{
	return other_platform_version();
}
