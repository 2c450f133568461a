/*
 * Translates a directory constant into a path on this Linux system and hands it out as a BPath or
 * in a caller's buffer. Both find_directory versions go through find_folder, which asks folder_for
 * for the path and then creates the folder if wanted. System and common folders are mostly fixed
 * strings, while per-user ones are built from the XDG variables, HOME or the password database.
 * Nothing is cached, so a change to the environment shows at the next call. The volume arguments
 * are ignored.
 */
#include <FindDirectory.h>

#include <Directory.h>
#include <Path.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace {

// An XDG variable counts only when it holds an absolute path.
const char* xdg_variable(const char* name)
{
	// The result points into the environment and is good only until that changes. A relative value
	// such as "conf" is treated like an unset variable.
	const char* value = getenv(name);
	return value != NULL && value[0] == '/' ? value : NULL;
}

// HOME wins over the password database, so a user can redirect every folder below it. HOME is not
// required to be absolute here: with HOME=work the desktop becomes "work/Desktop", which
// folder_for then turns down.
std::string home_folder()
{
	const char* home = getenv("HOME");
	if (home != NULL && home[0] != '\0')
		return home;
	struct passwd entry;
	struct passwd* found = NULL;
	// found->pw_dir points into this buffer, so it has to be copied into the returned string
	// before the function ends. A record too large for the buffer makes the call fail and the home
	// count as unknown.
	char buffer[4096];
	// getpwuid_r also returns 0 when the user has no record, which only the NULL in found reveals.
	if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found != NULL && found->pw_dir != NULL)
		return found->pw_dir;
	return std::string();
}

// A folder below base; none when base is unknown.
std::string below(const std::string& base, const char* leaf)
{
	return base.empty() ? std::string() : base + "/" + leaf;
}

// The variable names the whole folder, but the fallback is relative to home.
// XDG_CONFIG_HOME=/srv/conf gives "/srv/conf"; when it is unset and HOME is /home/me, the result
// is "/home/me/.config".
std::string xdg_folder(const char* variable, const char* fallback)
{
	const char* value = xdg_variable(variable);
	if (value != NULL)
		return value;
	return below(home_folder(), fallback);
}

std::string config_folder()
{
	return xdg_folder("XDG_CONFIG_HOME", ".config");
}

std::string data_folder()
{
	return xdg_folder("XDG_DATA_HOME", ".local/share");
}

// The folder of which on this system; "" when there is none.
status_t folder_for(directory_which which, std::string* path)
{
	std::string home = home_folder();
	switch (which) {
		case B_DESKTOP_DIRECTORY:
			*path = below(home, "Desktop");
			break;
		// Built on the data folder and not on home, so the trash moves along with XDG_DATA_HOME.
		case B_TRASH_DIRECTORY:
			*path = below(data_folder(), "Trash");
			break;

		case B_SYSTEM_DIRECTORY:
			*path = "/usr";
			break;
		case B_SYSTEM_ADDONS_DIRECTORY:
			*path = "/usr/lib/replicants/add-ons";
			break;
		case B_SYSTEM_BOOT_DIRECTORY:
		case B_COMMON_BOOT_DIRECTORY:
			*path = "/";
			break;
		case B_SYSTEM_FONTS_DIRECTORY:
			*path = "/usr/share/fonts";
			break;
		case B_SYSTEM_LIB_DIRECTORY:
			*path = "/usr/lib";
			break;
		case B_SYSTEM_SERVERS_DIRECTORY:
			*path = "/usr/libexec";
			break;
		// Several constants may share one folder, so a path cannot be mapped back to the constant
		// it came from.
		case B_SYSTEM_APPS_DIRECTORY:
		case B_SYSTEM_BIN_DIRECTORY:
		case B_SYSTEM_PREFERENCES_DIRECTORY:
			*path = "/usr/bin";
			break;
		case B_SYSTEM_DOCUMENTATION_DIRECTORY:
			*path = "/usr/share/doc";
			break;
		case B_SYSTEM_TRANSLATORS_DIRECTORY:
			*path = "/usr/lib/replicants/translators";
			break;
		case B_SYSTEM_MEDIA_NODES_DIRECTORY:
			*path = "/usr/lib/replicants/media";
			break;
		case B_SYSTEM_SOUNDS_DIRECTORY:
			*path = "/usr/share/sounds";
			break;
		case B_SYSTEM_DATA_DIRECTORY:
			*path = "/usr/share";
			break;
		case B_SYSTEM_DEVELOP_DIRECTORY:
		case B_SYSTEM_HEADERS_DIRECTORY:
			*path = "/usr/include";
			break;
		case B_SYSTEM_PACKAGES_DIRECTORY:
			*path = "/var/cache/apt/archives";
			break;

		case B_COMMON_DIRECTORY:
		case B_COMMON_SYSTEM_DIRECTORY:
			*path = "/usr/local";
			break;
		case B_COMMON_ADDONS_DIRECTORY:
			*path = "/usr/local/lib/replicants/add-ons";
			break;
		case B_COMMON_FONTS_DIRECTORY:
			*path = "/usr/local/share/fonts";
			break;
		case B_COMMON_LIB_DIRECTORY:
			*path = "/usr/local/lib";
			break;
		case B_COMMON_SERVERS_DIRECTORY:
			*path = "/usr/local/libexec";
			break;
		case B_COMMON_BIN_DIRECTORY:
			*path = "/usr/local/bin";
			break;
		// This folder and the log, spool, temp, var and cache ones lie outside /usr/local, since a
		// Linux system has one of each for the whole machine.
		case B_COMMON_ETC_DIRECTORY:
			*path = "/etc";
			break;
		case B_COMMON_DOCUMENTATION_DIRECTORY:
			*path = "/usr/local/share/doc";
			break;
		// The platform's programs keep their settings per user here, as
		// the desktop conventions want.
		case B_COMMON_SETTINGS_DIRECTORY:
			*path = config_folder();
			break;
		case B_COMMON_DEVELOP_DIRECTORY:
			*path = "/usr/local/include";
			break;
		case B_COMMON_LOG_DIRECTORY:
			*path = "/var/log";
			break;
		case B_COMMON_SPOOL_DIRECTORY:
			*path = "/var/spool";
			break;
		case B_COMMON_TEMP_DIRECTORY:
			*path = "/tmp";
			break;
		case B_COMMON_VAR_DIRECTORY:
			*path = "/var";
			break;
		case B_COMMON_TRANSLATORS_DIRECTORY:
			*path = "/usr/local/lib/replicants/translators";
			break;
		case B_COMMON_MEDIA_NODES_DIRECTORY:
			*path = "/usr/local/lib/replicants/media";
			break;
		case B_COMMON_SOUNDS_DIRECTORY:
			*path = "/usr/local/share/sounds";
			break;
		case B_COMMON_DATA_DIRECTORY:
			*path = "/usr/local/share";
			break;
		case B_COMMON_CACHE_DIRECTORY:
			*path = "/var/cache";
			break;

		// An unknown home leaves an empty string here, which the check after the switch turns into
		// an error.
		case B_USER_DIRECTORY:
		case B_USER_BOOT_DIRECTORY:
			*path = home;
			break;
		case B_USER_CONFIG_DIRECTORY:
		case B_USER_SETTINGS_DIRECTORY:
			*path = config_folder();
			break;
		case B_USER_ADDONS_DIRECTORY:
			*path = below(data_folder(), "replicants/add-ons");
			break;
		case B_USER_FONTS_DIRECTORY:
			*path = below(data_folder(), "fonts");
			break;
		// No XDG variable covers libraries, so this stays below home even when XDG_DATA_HOME
		// points elsewhere.
		case B_USER_LIB_DIRECTORY:
			*path = below(home, ".local/lib");
			break;
		case B_USER_DESKBAR_DIRECTORY:
			*path = below(config_folder(), "deskbar");
			break;
		case B_USER_PRINTERS_DIRECTORY:
			*path = below(config_folder(), "printers");
			break;
		case B_USER_TRANSLATORS_DIRECTORY:
			*path = below(data_folder(), "replicants/translators");
			break;
		case B_USER_MEDIA_NODES_DIRECTORY:
			*path = below(data_folder(), "replicants/media");
			break;
		case B_USER_SOUNDS_DIRECTORY:
			*path = below(data_folder(), "sounds");
			break;
		case B_USER_DATA_DIRECTORY:
			*path = data_folder();
			break;
		case B_USER_CACHE_DIRECTORY:
			*path = xdg_folder("XDG_CACHE_HOME", ".cache");
			break;

		case B_APPS_DIRECTORY:
		case B_PREFERENCES_DIRECTORY:
		case B_UTILITIES_DIRECTORY:
		case B_PACKAGE_LINKS_DIRECTORY:
			*path = "/usr/local/bin";
			break;

		// An unknown constant returns at once and leaves *path as it was.
		default:
			return B_BAD_VALUE;
	}
	// A folder below a home that cannot be found is no folder.
	if (path->empty() || (*path)[0] != '/')
		return B_ENTRY_NOT_FOUND;
	return B_OK;
}

// The folder is created only once its path is known to be absolute. If creating it fails, *path is
// already filled in, so callers must look at the status first.
status_t find_folder(directory_which which, bool createIt, std::string* path)
{
	status_t status = folder_for(which, path);
	if (status == B_OK && createIt)
		status = create_directory(path->c_str(), 0755);
	return status;
}

} // namespace

status_t find_directory(directory_which which, BPath* path, bool createIt, BVolume*)
{
	if (path == NULL)
		return B_BAD_VALUE;
	std::string folder;
	status_t status = find_folder(which, createIt, &folder);
	if (status != B_OK) {
		// Clears whatever the caller's path held, so that an old value cannot pass for the result.
		path->Unset();
		return status;
	}
	return path->SetTo(folder.c_str());
}

status_t find_directory(directory_which which, dev_t, bool createIt, char* returnedPath, int32 pathLength)
{
	if (returnedPath == NULL || pathLength <= 0)
		return B_BAD_VALUE;
	std::string folder;
	status_t status = find_folder(which, createIt, &folder);
	if (status != B_OK)
		return status;
	// The comparison is >= because the NUL needs room too: "/usr/lib" has 8 characters and fits
	// only from a pathLength of 9. With createIt the folder may already exist by the time this
	// fails, but the buffer is not touched.
	if (folder.size() >= size_t(pathLength))
		return BPrivate::status_from_errno(EOVERFLOW);
	memcpy(returnedPath, folder.c_str(), folder.size() + 1);
	return B_OK;
}
