#include "pdf/PdfSyntax.h"

namespace {

// Nesting deeper than this is refused rather than followed.
constexpr int kMaxDepth = 64;

bool IsDigit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }

bool At(const UnicodeString& text, int pos, char16_t a, char16_t b) {
    return pos >= 1 && pos + 1 <= text.Length() && text[pos] == a && text[pos + 1] == b;
}

}  // namespace

bool TPdfSyntax::IsWhite(char16_t ch) {
    return ch == 0 || ch == 9 || ch == 10 || ch == 12 || ch == 13 || ch == 32;
}

bool TPdfSyntax::IsDelimiter(char16_t ch) {
    switch (ch) {
        case u'(': case u')': case u'<': case u'>': case u'[': case u']':
        case u'{': case u'}': case u'/': case u'%':
            return true;
        default:
            return false;
    }
}

int TPdfSyntax::SkipSpace(const UnicodeString& text, int pos) {
    const int n = text.Length();
    if (pos < 1) return pos;
    while (pos <= n) {
        if (IsWhite(text[pos])) {
            ++pos;
        } else if (text[pos] == u'%') {
            while (pos <= n && text[pos] != u'\r' && text[pos] != u'\n') ++pos;
        } else {
            break;
        }
    }
    return pos;
}

int TPdfSyntax::SkipDigits(const UnicodeString& text, int pos) {
    while (pos <= text.Length() && IsDigit(text[pos])) ++pos;
    return pos;
}

bool TPdfSyntax::ReadReference(const UnicodeString& text, int pos, int64_t& number, int& rPosition) {
    const int n = text.Length();
    int p = SkipDigits(text, pos);
    if (p == pos || p - pos > 18 || p > n || !IsWhite(text[p])) return false;
    int64_t value = 0;
    for (int i = pos; i < p; ++i) value = value * 10 + (text[i] - u'0');
    while (p <= n && IsWhite(text[p])) ++p;
    const int generation = p;
    p = SkipDigits(text, p);
    if (p == generation || p > n || !IsWhite(text[p])) return false;
    while (p <= n && IsWhite(text[p])) ++p;
    if (p > n || text[p] != u'R' || (p < n && IsRegular(text[p + 1]))) return false;
    number = value;
    rPosition = p;
    return true;
}

int TPdfSyntax::SkipLiteralString(const UnicodeString& text, int pos) {
    int depth = 0;
    for (int p = pos; p <= text.Length(); ++p) {
        const char16_t ch = text[p];
        if (ch == u'\\') {
            ++p;
        } else if (ch == u'(') {
            ++depth;
        } else if (ch == u')' && --depth == 0) {
            return p + 1;
        }
    }
    return 0;
}

int TPdfSyntax::SkipHexString(const UnicodeString& text, int pos) {
    for (int p = pos + 1; p <= text.Length(); ++p) {
        if (text[p] == u'>') return p + 1;
        if (text[p] == u'<') return 0;
    }
    return 0;
}

int TPdfSyntax::SkipContainer(const UnicodeString& text, int pos, int depth, bool dictionary) {
    int p = pos + (dictionary ? 2 : 1);
    for (;;) {
        p = SkipSpace(text, p);
        if (p > text.Length()) return 0;
        if (dictionary && At(text, p, u'>', u'>')) return p + 2;
        if (!dictionary && text[p] == u']') return p + 1;
        if (dictionary) {
            // A dictionary holds name keys, each with a value.
            if (text[p] != u'/') return 0;
            p = SkipSpace(text, SkipValueAt(text, p, depth + 1));
            if (p > text.Length()) return 0;
        }
        p = SkipValueAt(text, p, depth + 1);
        if (p == 0) return 0;
    }
}

int TPdfSyntax::SkipValueAt(const UnicodeString& text, int pos, int depth) {
    if (pos < 1 || pos > text.Length() || depth > kMaxDepth) return 0;
    const char16_t ch = text[pos];
    if (ch == u'/') {
        int p = pos + 1;
        while (p <= text.Length() && IsRegular(text[p])) ++p;
        return p;
    }
    if (At(text, pos, u'<', u'<')) return SkipContainer(text, pos, depth, true);
    if (ch == u'<') return SkipHexString(text, pos);
    if (ch == u'[') return SkipContainer(text, pos, depth, false);
    if (ch == u'(') return SkipLiteralString(text, pos);
    if (!IsRegular(ch)) return 0;
    int64_t number = 0;
    int r = 0;
    if (IsDigit(ch) && ReadReference(text, pos, number, r)) return r + 1;
    int p = pos;
    while (p <= text.Length() && IsRegular(text[p])) ++p;
    return p;
}

int TPdfSyntax::SkipValue(const UnicodeString& text, int pos) { return SkipValueAt(text, pos, 0); }

int TPdfSyntax::DictionaryOpening(const UnicodeString& text) {
    if (At(text, 1, u'<', u'<')) return 1;
    if (At(text, 2, u'<', u'<')) return 2;
    return 0;
}

namespace {

// Walks the dictionary's own key/value pairs: the position of key (0 when
// absent), or -1 when the text is not one well-formed dictionary.
int WalkTopLevel(const UnicodeString& text, const UnicodeString& key) {
    const int open = TPdfSyntax::DictionaryOpening(text);
    if (open == 0) return -1;
    int found = 0;
    int p = open + 2;
    for (;;) {
        p = TPdfSyntax::SkipSpace(text, p);
        if (p > text.Length()) return -1;
        if (At(text, p, u'>', u'>')) return p + 1 == text.Length() ? found : -1;
        if (text[p] != u'/') return -1;
        const int keyEnd = TPdfSyntax::SkipValue(text, p);
        if (found == 0 && !key.IsEmpty() && keyEnd - p == key.Length() && text.SubString(p, key.Length()) == key)
            found = p;
        p = TPdfSyntax::SkipValue(text, TPdfSyntax::SkipSpace(text, keyEnd));
        if (p == 0) return -1;
    }
}

}  // namespace

bool TPdfSyntax::IsWellFormedDictionary(const UnicodeString& text) { return WalkTopLevel(text, {}) >= 0; }

int TPdfSyntax::FindKey(const UnicodeString& text, const UnicodeString& key) {
    const int at = WalkTopLevel(text, key);
    return at > 0 ? at : 0;
}
