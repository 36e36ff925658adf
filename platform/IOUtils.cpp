/*
 * Path joining, random file names and whole-file operations built on POSIX calls and TPlainFile.
 */
#include "platform/IOUtils.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <random>

#include "platform/Exceptions.h"
#include "platform/PlainFile.h"
#include "platform/SysUtils.h"

UnicodeString TPath::Combine(const UnicodeString& folder, const UnicodeString& name) {
    if (folder.IsEmpty()) return name;
    UnicodeString tail = name;
    while (!tail.IsEmpty() && tail[1] == PathDelim) tail.Delete(1, 1);
    return IncludeTrailingPathDelimiter(folder) + tail;
}

UnicodeString TPath::GetRandomFileName() {
    static const char16_t kAlphabet[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // One engine per thread, seeded once, so threads never share generator state.
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, 61);
    UnicodeString name;
    // Position 8 is the point, leaving eight characters before it and three after; each is one of
    // 62 symbols, hence pick's range 0 to 61.
    for (int i = 0; i < 12; ++i) name += i == 8 ? u'.' : kAlphabet[pick(random)];
    return name;
}

void TFile::Create(const UnicodeString& path) { TPlainFile::Open(path, O_WRONLY | O_CREAT | O_TRUNC).Close(); }

void TFile::SetAttributes(const UnicodeString& path, TFileAttribute) {
    if (!FileExists(path)) throw EInOutError(u"File not found: \"" + path.Shown() + u"\"");
}

void TFile::Copy(const UnicodeString& source, const UnicodeString& destination, bool overwrite) {
    struct stat info {};
    const TPlainFile from = TPlainFile::OpenRegular(source, info);
    // Without overwrite, O_EXCL makes opening fail when the destination already exists.
    TPlainFile to = TPlainFile::Open(destination, O_WRONLY | O_CREAT | (overwrite ? O_TRUNC : O_EXCL));
    from.CopyTo(to, 0, info.st_size);
    // Times are set after the bytes are written, since writing would change the modification time
    // again.
    to.SetTimes(info.st_atim, info.st_mtim);
    to.Close();
}

int64_t TFile::GetLastWriteTime(const UnicodeString& path) {
    struct stat info {};
    if (path.IsEmpty() || stat(NativePath(path).c_str(), &info) != 0)
        throw EInOutError(u"File not found: \"" + path.Shown() + u"\"");
    // For example, tv_sec 2 and tv_nsec 5 give 2000000005.
    return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}
