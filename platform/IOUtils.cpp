#include "platform/IOUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <utility>

#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

UnicodeString TPath::Combine(const UnicodeString& folder, const UnicodeString& name) {
    if (folder.IsEmpty()) return name;
    UnicodeString tail = name;
    while (!tail.IsEmpty() && tail[1] == PathDelim) tail.Delete(1, 1);
    return IncludeTrailingPathDelimiter(folder) + tail;
}

UnicodeString TPath::GetRandomFileName() {
    static const char16_t kAlphabet[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, 61);
    UnicodeString name;
    for (int i = 0; i < 12; ++i) name += i == 8 ? u'.' : kAlphabet[pick(random)];
    return name;
}

void TFile::Create(const UnicodeString& path) {
    const int fd = open(path.ToUtf8().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw EInOutError(u"Cannot create file \"" + path + u"\"");
    close(fd);
}

void TFile::SetAttributes(const UnicodeString& path, TFileAttribute) {
    if (!FileExists(path)) throw EInOutError(u"File not found: \"" + path + u"\"");
}

namespace {

// Closes a descriptor when it goes out of scope.
struct FileHandle {
    explicit FileHandle(int descriptor) : fd(descriptor) {}
    ~FileHandle() {
        if (fd >= 0) close(fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int fd;
};

bool CopyBytes(int from, int to) {
    char buffer[65536];
    for (;;) {
        ssize_t n = read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0;
        for (ssize_t done = 0; done < n;) {
            const ssize_t m = write(to, buffer + done, static_cast<size_t>(n - done));
            if (m < 0 && errno == EINTR) continue;
            if (m <= 0) return false;
            done += m;
        }
    }
}

}  // namespace

void TFile::Copy(const UnicodeString& source, const UnicodeString& destination, bool overwrite) {
    const UnicodeString failure = u"Cannot copy \"" + source + u"\" to \"" + destination + u"\"";
    // Non-blocking, so that a pipe in place of the file cannot stall the copy.
    FileHandle from(open(source.ToUtf8().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (from.fd < 0 || fstat(from.fd, &info) != 0 || !S_ISREG(info.st_mode)) throw EInOutError(failure);
    const int create = O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
    FileHandle to(open(destination.ToUtf8().c_str(), create, 0666));
    if (to.fd < 0 || !CopyBytes(from.fd, to.fd)) throw EInOutError(failure);
    const timespec times[2] = {info.st_atim, info.st_mtim};
    futimens(to.fd, times);
    if (close(std::exchange(to.fd, -1)) != 0) throw EInOutError(failure);
}

int64_t TFile::GetLastWriteTime(const UnicodeString& path) {
    struct stat info {};
    if (path.IsEmpty() || stat(path.ToUtf8().c_str(), &info) != 0) throw EInOutError(u"File not found: \"" + path + u"\"");
    return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}
