/*
 * Walks PDF values in 1-based text without building objects. SkipValueAt chooses by a value's
 * first character and recurses through SkipContainer for arrays and dictionaries, with a depth
 * count that caps nesting. WalkTopLevel drives this walk over one dictionary's own key/value pairs
 * and serves the three public queries, which differ only in what they keep of the matches. Name
 * comparison decodes "#xx" escapes only when the written name contains a "#".
 */
#include "pdf/PdfSyntax.h"

#include <cstdint>

#include "pdf/PdfScanner.h"

namespace {

// Nesting deeper than this is refused rather than followed.
constexpr int kMaxDepth = 64;

// True when a and b stand at pos and pos + 1, both inside the text.
bool At(const UnicodeString& text, int pos, char16_t a, char16_t b) {
    return pos >= 1 && pos + 1 <= text.Length() && text[pos] == a && text[pos + 1] == b;
}

}  // namespace

int TPdfSyntax::SkipSpace(const UnicodeString& text, int pos) {
    const int n = text.Length();
    // A position before the text is returned as it is.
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

int TPdfSyntax::SkipDigits(const UnicodeString& text, int pos) { return pos + TPdfScanner::DigitCount(text, pos); }

bool TPdfSyntax::ReadReference(const UnicodeString& text, int pos, int64_t& number, int& rPosition) {
    int64_t generation = 0;
    return ReadReference(text, pos, number, generation, rPosition);
}

bool TPdfSyntax::ReadReference(const UnicodeString& text, int pos, int64_t& number, int64_t& generation,
                               int& rPosition) {
    const int n = text.Length();
    int p = SkipDigits(text, pos);
    // The object number may have at most 18 digits, so its value fits a signed 64-bit number. It
    // must be followed by white space inside the text.
    if (p == pos || p - pos > 18 || p > n || !IsWhite(text[p])) return false;
    int64_t value = 0;
    for (int i = pos; i < p; ++i) value = value * 10 + (text[i] - u'0');
    while (p <= n && IsWhite(text[p])) ++p;
    const int generationStart = p;
    p = SkipDigits(text, p);
    if (p == generationStart || p > n || !IsWhite(text[p])) return false;
    int64_t generationValue = 0;
    // Digits beyond the eighteenth saturate the generation at INT64_MAX, and the loop stops once
    // that happens.
    for (int i = generationStart; i < p && generationValue != INT64_MAX; ++i)
        generationValue = i - generationStart < 18 ? generationValue * 10 + (text[i] - u'0') : INT64_MAX;
    while (p <= n && IsWhite(text[p])) ++p;
    // The "R" must end its token. For "5 0 R" at 1 the result is number 5, generation 0 and
    // rPosition 5, while "5 0 Rx" is no reference.
    if (p > n || text[p] != u'R' || (p < n && IsRegular(text[p + 1]))) return false;
    number = value;
    generation = generationValue;
    rPosition = p;
    return true;
}

std::optional<TPdfDecimal> TPdfSyntax::NumberAt(const UnicodeString& text, int pos, int64_t bound) {
    if (pos < 1) return std::nullopt;
    // Converts the 1-based position to the 0-based offset that ReadDecimal takes.
    return ReadDecimal(text.str(), static_cast<size_t>(pos - 1), bound, TPdfBytes::Whole);
}

int TPdfSyntax::SkipLiteralString(const UnicodeString& text, int pos) {
    int depth = 0;
    // Expects pos at the opening "(", which raises depth to one. The result is the position after
    // the matching ")", or 0 when none closes.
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
    // A "<" before the closing ">" makes this return 0 rather than read it as part of the string.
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
    // Nesting deeper than kMaxDepth yields 0, so a value with more than 64 nested levels fails as
    // a malformed one does.
    if (pos < 1 || pos > text.Length() || depth > kMaxDepth) return 0;
    const char16_t ch = text[pos];
    if (ch == u'/') {
        int p = pos + 1;
        while (p <= text.Length() && IsRegular(text[p])) ++p;
        return p;
    }
    // The "<<" test must come before the single "<" test, which would otherwise take a dictionary
    // for a hex string.
    if (At(text, pos, u'<', u'<')) return SkipContainer(text, pos, depth, true);
    if (ch == u'<') return SkipHexString(text, pos);
    if (ch == u'[') return SkipContainer(text, pos, depth, false);
    if (ch == u'(') return SkipLiteralString(text, pos);
    // A delimiter or white space here, such as ">", "]" or ")", begins no value.
    if (!IsRegular(ch)) return 0;
    int64_t number = 0;
    int r = 0;
    // A leading digit is first tried as a reference so that "5 0 R" is one value. Otherwise a
    // number or keyword is read as a run of regular characters.
    if (TPdfScanner::IsDigit(ch) && ReadReference(text, pos, number, r)) return r + 1;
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

int TPdfSyntax::ValueAfterKey(const UnicodeString& text, int pos) {
    int p = pos + 1;
    while (p <= text.Length() && IsRegular(text[p])) ++p;
    return SkipSpace(text, p);
}

namespace {

int HexValue(char16_t ch) {
    if (ch >= u'0' && ch <= u'9') return ch - u'0';
    if (ch >= u'a' && ch <= u'f') return ch - u'a' + 10;
    if (ch >= u'A' && ch <= u'F') return ch - u'A' + 10;
    return -1;
}

}  // namespace

UnicodeString TPdfSyntax::DecodedName(const UnicodeString& text, int pos) {
    if (pos < 1 || pos > text.Length() || text[pos] != u'/') return {};
    UnicodeString name(u"/");
    for (int p = pos + 1; p <= text.Length() && IsRegular(text[p]); ++p) {
        // "#" and two hex digits stand for one byte; a "#" without them is itself.
        const int high = text[p] == u'#' && p + 2 <= text.Length() ? HexValue(text[p + 1]) : -1;
        const int low = high < 0 ? -1 : HexValue(text[p + 2]);
        if (low >= 0) {
            name += static_cast<char16_t>(high * 16 + low);
            p += 2;
        } else {
            name += text[p];
        }
    }
    return name;
}

bool TPdfSyntax::IsName(const UnicodeString& text, int pos, const UnicodeString& name) {
    int end = pos + 1;
    while (end <= text.Length() && IsRegular(text[end])) ++end;
    // Without an escape the name is compared in place, without a copy.
    const int length = end - pos;
    // Here length counts the "/", as name.Length() does, and name is indexed from 1.
    if (length == name.Length()) {
        int same = 0;
        while (same < length && text[pos + same] == name[same + 1]) ++same;
        if (same == length) return true;
    }
    // An escape writes one character with three, so a written name shorter than the one sought
    // cannot decode to it.
    if (length < name.Length()) return false;
    bool escaped = false;
    for (int p = pos; p < end && !escaped; ++p) escaped = text[p] == u'#';
    return escaped && DecodedName(text, pos) == name;
}

namespace {

// Walks the dictionary's own key/value pairs, noting the position of the
// last occurrence of key (and of every one, when all is given); false when
// the text is not one well-formed dictionary.
bool WalkTopLevel(const UnicodeString& text, const UnicodeString& key, std::vector<int>* all, int& last) {
    last = 0;
    const int open = TPdfSyntax::DictionaryOpening(text);
    if (open == 0) return false;
    int p = open + 2;
    for (;;) {
        p = TPdfSyntax::SkipSpace(text, p);
        if (p > text.Length()) return false;
        // The close counts only when its second ">" is the text's last character, so any trailing
        // text makes the dictionary malformed.
        if (At(text, p, u'>', u'>')) return p + 1 == text.Length();
        if (text[p] != u'/') return false;
        const int keyEnd = TPdfSyntax::SkipValue(text, p);
        // An empty key matches nothing, so the well-formedness check walks without recording any
        // position.
        if (!key.IsEmpty() && TPdfSyntax::IsName(text, p, key)) {
            last = p;
            if (all != nullptr) all->push_back(p);
        }
        // A value missing at the text's end reaches SkipValue as a position past the text, which
        // gives 0.
        p = TPdfSyntax::SkipValue(text, TPdfSyntax::SkipSpace(text, keyEnd));
        if (p == 0) return false;
    }
}

}  // namespace

bool TPdfSyntax::IsWellFormedDictionary(const UnicodeString& text) {
    int last = 0;
    return WalkTopLevel(text, {}, nullptr, last);
}

int TPdfSyntax::FindKey(const UnicodeString& text, const UnicodeString& key) {
    int last = 0;
    return WalkTopLevel(text, key, nullptr, last) ? last : 0;
}

std::vector<int> TPdfSyntax::FindKeys(const UnicodeString& text, const UnicodeString& key) {
    std::vector<int> all;
    int last = 0;
    // Matches found before the text proves malformed are dropped, so a malformed text yields no
    // positions at all.
    if (!WalkTopLevel(text, key, &all, last)) all.clear();
    return all;
}
