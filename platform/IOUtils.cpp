#include "platform/IOUtils.h"

#include <fcntl.h>
#include <unistd.h>

#include <random>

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
