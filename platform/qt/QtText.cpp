/*
 * Converts text between UnicodeString and QString, and maps between a path's real bytes and the
 * text that Qt shows for it. QtShownName runs a path's file-name bytes through QFile::decodeName,
 * so a part holding bytes that are not UTF-8 comes back changed, with U+FFFD. SplitQtReachable
 * cuts a folder at the first part whose shown text differs from itself. RealPathOfShown goes the
 * other way: it walks a shown path part by part, listing the folder built so far to find the one
 * entry that Qt shows as each part holding U+FFFD, and follows the hint only while its parts keep
 * matching.
 */
#include "platform/qt/QtText.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>

#include "platform/Directory.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// The parts of a path between its delimiters, empty ones left out.
std::vector<UnicodeString> PathParts(const UnicodeString& path) {
    std::vector<UnicodeString> parts;
    UnicodeString part;
    // Indexing is 1-based; "/a//b/" yields "a" and "b".
    for (int i = 1; i <= path.Length(); ++i) {
        if (path[i] != u'/') {
            part += path[i];
        } else if (!part.IsEmpty()) {
            parts.push_back(part);
            part = UnicodeString();
        }
    }
    if (!part.IsEmpty()) parts.push_back(part);
    return parts;
}

UnicodeString JoinPart(const UnicodeString& folder, const UnicodeString& part) {
    // An empty folder (a relative start) gives the part alone, and "/" gives "/x" without a
    // doubled delimiter.
    return folder.IsEmpty() || folder[folder.Length()] == u'/' ? folder + part : folder + u"/" + part;
}

// The entries of folder that Qt shows as shown, the hint's own part (when
// it shows so) first; false when the folder cannot be read.
bool LookAlikes(const UnicodeString& folder, const UnicodeString& shown, const UnicodeString* hint,
                std::vector<UnicodeString>& found) {
    found.clear();
    // The hint's part goes first whether or not it is on disk, so a name the caller already holds
    // counts as a candidate.
    if (hint && QtShownName(*hint) == shown) found.push_back(*hint);
    std::vector<UnicodeString> names;
    if (!TDirectory::GetNames(folder.IsEmpty() ? UnicodeString(u".") : folder, names)) return false;
    for (const UnicodeString& name : names) {
        // The find keeps a hint that is also on disk from being counted twice and so from making
        // the answer ambiguous by itself.
        if (QtShownName(name) == shown && std::ranges::find(found, name) == found.end()) found.push_back(name);
    }
    return true;
}

}  // namespace

QString ToQString(const UnicodeString& text) {
    const UnicodeString shown = text.Shown();
    return QString::fromUtf16(shown.c_str(), shown.Length());
}

UnicodeString FromQString(const QString& text) {
    return UnicodeString(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
}

UnicodeString QtShownName(const UnicodeString& path) {
    std::string bytes;
    path.ToFileName(bytes);
    return FromQString(QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))));
}

void SplitQtReachable(const UnicodeString& folder, UnicodeString& reachable, UnicodeString& rest) {
    reachable = UnicodeString();
    rest = UnicodeString();
    int start = 1;
    while (start <= folder.Length()) {
        int end = folder.Pos(u'/', start);
        if (end == 0) end = folder.Length() + 1;
        const UnicodeString part = folder.SubString(start, end - start);
        if (QtShownName(part) != part) {
            // The cut keeps its trailing delimiter: for "/a/b" with b not UTF-8, reachable is
            // "/a/" and rest is "b".
            reachable = folder.SubString(1, start - 1);
            rest = folder.SubString(start, folder.Length());
            return;
        }
        start = end + 1;
    }
    reachable = folder;
}

bool RealPathOfShown(const UnicodeString& shown, const UnicodeString& hint, UnicodeString& path) {
    // Without U+FFFD, Qt's text spells every byte of the name itself.
    if (shown.Pos(kReplacement) == 0) {
        path = shown;
        return true;
    }
    const std::vector<UnicodeString> hintParts = PathParts(hint);
    const bool absolute = !shown.IsEmpty() && shown[1] == u'/';
    // The hint is followed only when it and shown are both absolute or both relative.
    bool hintFollows = absolute == (!hint.IsEmpty() && hint[1] == u'/');
    UnicodeString real = absolute ? UnicodeString(u"/") : UnicodeString();
    const std::vector<UnicodeString> parts = PathParts(shown);
    for (size_t k = 0; k < parts.size(); ++k) {
        UnicodeString chosen = parts[k];
        const UnicodeString* hintPart = hintFollows && k < hintParts.size() ? &hintParts[k] : nullptr;
        if (chosen.Pos(kReplacement) != 0) {
            std::vector<UnicodeString> found;
            // No match is allowed (a new name keeps its shown text); more than one match is
            // ambiguous.
            if (!LookAlikes(real, chosen, hintPart, found) || found.size() > 1) return false;
            if (!found.empty()) chosen = found.front();
        }
        // Once a part differs from the hint's, the later hint parts lie in another folder, so the
        // hint is no longer followed.
        hintFollows = hintPart && *hintPart == chosen;
        real = JoinPart(real, chosen);
    }
    path = real;
    return true;
}
