/*
 * Turns line breaks into the two-character escape \n and back, or strips them. Each function reads
 * the text only up to its first NUL and walks it with 1-based indexing.
 */
#include "foundation/LineBreaks.h"

namespace orvik {

namespace {

constexpr char16_t CR = u'\r';
constexpr char16_t LF = u'\n';
constexpr char16_t Backslash = u'\\';

// Characters before the first NUL.
int UsedLength(const UnicodeString& text) {
    // UnicodeString indexes from 1, so text[n + 1] is the character after the n already counted.
    int n = 0;
    while (n < text.Length() && text[n + 1] != u'\0') ++n;
    return n;
}

}  // namespace

UnicodeString EscapeLineBreaks(const UnicodeString& text) {
    const int n = UsedLength(text);
    UnicodeString result;
    // In the worst case every character is a backslash and doubles.
    result.str().reserve(static_cast<size_t>(n) * 2);
    for (int i = 1; i <= n; ++i) {
        const char16_t ch = text[i];
        // A CR LF pair gives one \n: the CR writes it and the LF is skipped. A lone LF is escaped
        // too, so after unescaping it comes back as CR LF.
        if (ch == CR || (ch == LF && !(i > 1 && text[i - 1] == CR)))
            result += u"\\n";
        else if (ch == LF)
            continue;  // the LF of a CR LF pair
        else if (ch == Backslash)
            result += u"\\\\";
        else
            result += ch;
    }
    return result;
}

UnicodeString UnescapeLineBreaks(const UnicodeString& text) {
    const int n = UsedLength(text);
    UnicodeString result;
    result.str().reserve(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) {
        const char16_t ch = text[i];
        // NOLINTNEXTLINE(bugprone-branch-clone): a backslash before anything else is copied too
        if (ch != Backslash || i == n) {
            result += ch;
        } else if (text[i + 1] == u'n') {
            result += u"\r\n";
            ++i;
        } else if (text[i + 1] == Backslash) {
            result += Backslash;
            ++i;
        } else {
            result += ch;  // the next character is copied by the next step
        }
    }
    return result;
}

UnicodeString RemoveLineBreaks(const UnicodeString& text) {
    const int n = UsedLength(text);
    UnicodeString result;
    result.str().reserve(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i)
        if (text[i] != CR && text[i] != LF) result += text[i];
    return result;
}

}  // namespace orvik
