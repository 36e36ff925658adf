// Loaded with LD_PRELOAD: fsync and fdatasync of a file or folder below one
// of the folders in SANDREL_SLOW_FSYNC_UNDER (separated by ":") wait
// SANDREL_SLOW_FSYNC_MS milliseconds before they run, as on a slow disk; each
// such wait first appends a line to the file SANDREL_SLOW_FSYNC_MARK, if
// set, so that a test knows a save is under way. Other descriptors sync at
// once.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using TSync = int (*)(int);

bool IsBelow(const std::string& path, const std::string& folder) {
    return !folder.empty() && path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

bool IsBelowSlowFolder(int descriptor) {
    const char* folders = std::getenv("SANDREL_SLOW_FSYNC_UNDER");
    if (!folders || !*folders) return false;
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0) return false;
    const std::string path(target, static_cast<size_t>(length));
    const std::string list = folders;
    for (size_t start = 0; start <= list.size();) {
        const size_t end = std::min(list.find(':', start), list.size());
        if (IsBelow(path, list.substr(start, end - start))) return true;
        start = end + 1;
    }
    return false;
}

void WaitIfSlow(int descriptor) {
    const char* milliseconds = std::getenv("SANDREL_SLOW_FSYNC_MS");
    if (!milliseconds || !IsBelowSlowFolder(descriptor)) return;
    const int saved = errno;
    if (const char* mark = std::getenv("SANDREL_SLOW_FSYNC_MARK")) {
        const int file = open(mark, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (file >= 0) {
            const char line[] = "fsync\n";
            if (write(file, line, sizeof line - 1) < 0) {
                // a missing mark only makes the test wait longer
            }
            close(file);
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(milliseconds)));
    errno = saved;
}

TSync Next(const char* name) { return reinterpret_cast<TSync>(dlsym(RTLD_NEXT, name)); }

}  // namespace

extern "C" int fsync(int descriptor) {
    static const TSync real = Next("fsync");
    WaitIfSlow(descriptor);
    return real(descriptor);
}

extern "C" int fdatasync(int descriptor) {
    static const TSync real = Next("fdatasync");
    WaitIfSlow(descriptor);
    return real(descriptor);
}
