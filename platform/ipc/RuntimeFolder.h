#pragma once

#include <OS.h>

#include <string>

namespace BPrivate {

class FileDescriptor;

// The folder where the platform's processes meet: each looper's port and
// each application's registration live there. It is
// $XDG_RUNTIME_DIR/replicants/, or /tmp/replicants-<uid>/ when the variable
// is unset or empty. Nobody but the user may reach into it, so it is trusted
// only as a directory of the user's own with mode 0700.
class B_PRIVATE_EXPORT RuntimeFolder {
public:
	// Where the folder is, whether or not it exists yet. Follows the
	// environment as it is at the call.
	static std::string Path();

	// Creates the folder (mode 0700) when missing, and checks it: B_OK when
	// it is a real directory (not a symbolic link) owned by this user with
	// mode 0700. Otherwise B_NOT_ALLOWED (a symbolic link, another owner or
	// a wider mode), B_NOT_A_DIRECTORY, or the error of creating it; each
	// fault is told once on stderr in one line naming the folder.
	static status_t Check();

	// Like Check(), and on B_OK an open descriptor of the folder
	// (O_DIRECTORY|O_NOFOLLOW|O_CLOEXEC) in *fd, which the caller closes.
	static status_t Open(int* fd);
	static status_t Open(FileDescriptor* folder);

	// The path of the port of a looper: "<folder>/<team>-<token>".
	static std::string PortPath(team_id team, int32 looperToken);
};

} // namespace BPrivate
