/*
 * Maps errno values to the platform's status codes, so that callers compare against one set of
 * errors; several errno values may share a status.
 */
#include <Errors.h>

#include <cerrno>

namespace BPrivate {

int status_from_errno(int error)
{
	switch (error) {
		case 0:
			return B_OK;
		case ENOMEM:
			return B_NO_MEMORY;
		case EIO:
			return B_IO_ERROR;
		case EACCES:
		case EPERM:
			return B_PERMISSION_DENIED;
		case EINVAL:
			return B_BAD_VALUE;
		case ETIMEDOUT:
			return B_TIMED_OUT;
		case EINTR:
			return B_INTERRUPTED;
		case EAGAIN:
			return B_WOULD_BLOCK;
		case EBUSY:
			return B_BUSY;
		case ENOENT:
			return B_ENTRY_NOT_FOUND;
		case EEXIST:
			return B_FILE_EXISTS;
		case ENAMETOOLONG:
			return B_NAME_TOO_LONG;
		case ENOTDIR:
			return B_NOT_A_DIRECTORY;
		case ENOTEMPTY:
			return B_DIRECTORY_NOT_EMPTY;
		case ENOSPC:
			return B_DEVICE_FULL;
		case EROFS:
			return B_READ_ONLY_DEVICE;
		case EISDIR:
			return B_IS_A_DIRECTORY;
		case EMFILE:
		case ENFILE:
			return B_NO_MORE_FDS;
		case EXDEV:
			return B_CROSS_DEVICE_LINK;
		case ELOOP:
			return B_LINK_LIMIT;
		case EPIPE:
			return B_BUSTED_PIPE;
		case ENOTSUP:
			return B_UNSUPPORTED;
		case EBADF:
			return B_FILE_ERROR;
		case ESRCH:
			return B_BAD_TEAM_ID;
		// All three come out as a port with nobody behind it, the status on which write_frame() in
		// Transport.cpp tries again if its connection was a reused one.
		case ECONNREFUSED:
		case ECONNRESET:
		case ENOTCONN:
			return B_BAD_PORT_ID;
		default:
			// Anything else keeps its number as an offset: ENOTTY, 25 on Linux, becomes
			// B_POSIX_ERROR_BASE + 25.
			return B_POSIX_ERROR_BASE + error;
	}
}

} // namespace BPrivate
