/*
 * Picks the per-account folder for the control socket and makes sure it is a real folder owned by
 * this account with mode 0700.
 */
#include "control_socket_place.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace ControlSocketPlace {

std::string folder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An empty XDG_RUNTIME_DIR counts as unset.
    if (runtime && *runtime)
        return std::string(runtime) + "/pump-console";
    return "/tmp/pump-console-" + std::to_string(getuid());
}

std::string socketPath() { return folder() + "/" + SOCKET_NAME; }

std::optional<std::string> prepareFolder(const std::string& folder)
{
    // EEXIST passes so an existing folder still goes through the checks below.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return folder + ": " + std::strerror(errno);
    struct stat info {};
    // lstat does not follow a symbolic link, so a link fails the folder check.
    if (lstat(folder.c_str(), &info) != 0)
        return folder + ": " + std::strerror(errno);
    if (!S_ISDIR(info.st_mode))
        return folder + ": not a folder";
    if (info.st_uid != getuid())
        return folder + ": belongs to another account";
    if ((info.st_mode & 0777) != 0700 && chmod(folder.c_str(), 0700) != 0)
        return folder + ": " + std::strerror(errno);
    return std::nullopt;
}

} // namespace ControlSocketPlace
