/*
 * Reads XML-style text: NormalizeText slices a 0-based raw buffer, collapses blank runs and then
 * decodes the five named entities of the resulting 1-based string. DecodeEntities copies
 * characters one by one; at each "&" it tries the Entities table, using MatchEntityName to check
 * the name and ConsumeEntity to advance the position.
 */
#include "foundation/XmlText.h"

namespace orvik::file {

namespace {

struct TEntity {
    char16_t First;
    const char16_t* Rest;
    char16_t Character;
};

// Candidates by first letter, tried in this order ("amp" before "apos").
constexpr TEntity Entities[] = {
    {u'a', u"mp", u'&'}, {u'a', u"pos", u'\''}, {u'g', u"t", u'>'}, {u'l', u"t", u'<'}, {u'q', u"uot", u'"'},
};

bool IsSpaceOrTab(char16_t ch) { return ch == u' ' || ch == u'\t'; }

}  // namespace

bool MatchEntityName(const UnicodeString& text, const UnicodeString& rest, int position) {
    // position + 1 holds the entity's first letter, so the rest of its name starts one further on.
    const int restStart = position + 2;
    const int terminator = restStart + rest.Length();
    return terminator <= text.Length() && text.SubString(restStart, rest.Length()) == rest;
}

UnicodeString ConsumeEntity(const UnicodeString& replacement, const UnicodeString&, int& position, int length) {
    position += length;
    return replacement;
}

UnicodeString DecodeEntities(const UnicodeString& text) {
    UnicodeString result;
    const int last = text.Length();
    int position = 1;
    while (position <= last) {
        const char16_t ch = text[position];
        // An "&" in the last place has no letter after it, and reading text[position + 1] would
        // pass the end, so it is copied as it stands.
        if (ch != u'&' || position == last) {
            result += ch;
            ++position;
            continue;
        }
        bool decoded = false;
        for (const TEntity& entity : Entities) {
            const UnicodeString rest(entity.Rest);
            if (text[position + 1] != entity.First || !MatchEntityName(text, rest, position)) continue;
            // For "&lt;x" at position 1, the length is 3, which moves position to 4 (the ";"); the
            // increment below then lands on 5.
            result += ConsumeEntity(UnicodeString(entity.Character), text, position, rest.Length() + 2);
            ++position;  // past the terminator
            decoded = true;
            break;
        }
        if (!decoded) {
            result += ch;
            ++position;
        }
    }
    return result;
}

UnicodeString CollapseBlanks(const UnicodeString& text) {
    if (text.IsEmpty()) return UnicodeString();
    // The first character is kept as it is, so the loop can always compare each character with the
    // one before it.
    UnicodeString result(text[1]);
    for (int i = 2; i <= text.Length(); ++i) {
        // The comparison uses the original text, so in " \t " only the first blank survives.
        if (!(IsSpaceOrTab(text[i]) && IsSpaceOrTab(text[i - 1]))) result += text[i];
    }
    return result.Trim();
}

UnicodeString SliceText(const char16_t* buffer, int begin, int end) {
    if (end < begin) return UnicodeString();
    // end - begin + 1 units, because both ends are included; begin == end gives one unit.
    return UnicodeString(buffer + begin, end - begin + 1);
}

UnicodeString NormalizeText(const char16_t* buffer, int begin, int end) {
    return DecodeEntities(CollapseBlanks(SliceText(buffer, begin, end)));
}

int CompareWideN(const char16_t* a, const char16_t* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;  // a NUL in either is the smaller unit
        if (a[i] == u'\0') return 0;
    }
    return 0;
}

bool SkipBlanksTo(char16_t c, const char16_t* buffer, int& position, int end) {
    while (position < end) {
        const char16_t ch = buffer[position];
        if (ch == c) return true;
        if (!IsSpaceOrTab(ch)) return false;
        ++position;
    }
    return false;
}

}  // namespace orvik::file
