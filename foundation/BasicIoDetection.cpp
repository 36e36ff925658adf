// Text-encoding detection of TBasicIo.

#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/BasicIo.h"

namespace orvik::file {

namespace {

constexpr size_t kWindowBytes = 257;  // 256 read, the last one always zero

bool StartsWith(std::span<const uint8_t> bytes, size_t at, const char* text) {
    const size_t length = std::strlen(text);
    return at + length <= bytes.size() && std::memcmp(bytes.data() + at, text, length) == 0;
}

bool IsIso2022JpStart(std::span<const uint8_t> w, size_t at) { return StartsWith(w, at, "\x1B$B"); }

// Shift_JIS scan: Detect when an invalid byte is met, ShiftJis when none,
// Jis as soon as ESC $ B stands anywhere (the scan goes on past invalid bytes
// to find it).
TFileEncoding ScanShiftJis(std::span<const uint8_t> w, size_t starts) {
    bool secondDue = false;
    bool valid = true;
    for (size_t i = 0; i < starts; ++i) {
        if (IsIso2022JpStart(w, i)) return TFileEncoding::Jis;
        const uint8_t b = w[i];
        if (secondDue) {
            // A trail byte must be above 0x3F and must not be 0x7F or 0xFF; one bad byte marks the
            // text invalid, but the loop keeps running so that a later ESC $ B can still answer
            // Jis.
            if (b <= 0x3F || b == 0x7F || b == 0xFF) valid = false;
            secondDue = false;
        } else if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF)) {
            secondDue = true;
        } else if (b == 0x80 || b == 0xA0 || b >= 0xF0) {
            valid = false;
        }
    }
    // A lead at the last start position leaves its trail byte unchecked.
    return valid ? TFileEncoding::ShiftJis : TFileEncoding::Detect;
}

// Continuation bytes a UTF-8 lead byte needs; -1 for a byte that cannot lead.
int Utf8Continuations(uint8_t lead) {
    if (lead < 0x80) return 0;
    // 0x80–0xC1 cannot start a character; leads up to 0xFD are accepted, with up to 5 continuation
    // bytes.
    if (lead < 0xC2) return -1;
    if (lead <= 0xDF) return 1;
    if (lead <= 0xEF) return 2;
    if (lead <= 0xF7) return 3;
    if (lead <= 0xFB) return 4;
    if (lead <= 0xFD) return 5;
    return -1;
}

bool ScanUtf8(std::span<const uint8_t> w, size_t starts) {
    size_t i = 0;
    while (i < starts) {
        const int n = Utf8Continuations(w[i]);
        // All n continuation bytes must lie inside the window. In DetectEncoding's window the last
        // byte is always zero and is no continuation byte, so a character cut off at the 256th
        // byte fails the scan.
        if (n < 0 || i + static_cast<size_t>(n) >= w.size()) return false;
        if (!TBasicIo::FollowedByContinuationBytes(w.data() + i, n)) return false;
        i += 1 + static_cast<size_t>(n);
    }
    return true;
}

bool ScanEucJp(std::span<const uint8_t> w, size_t starts) {
    bool secondDue = false;
    for (size_t i = 0; i < starts; ++i) {
        const uint8_t b = w[i];
        // Bytes below 0x80 are skipped before the trail check, so they never fail the scan.
        if (b < 0x80) continue;
        if (secondDue) {
            // A trail byte must be 0xA1–0xFE.
            if (b <= 0xA0 || b == 0xFF) return false;
            secondDue = false;
        } else if (b >= 0xA1 && b <= 0xFE) {
            secondDue = true;
        } else if (b == 0x8E) {
            // After 0x8E the next byte is consumed only when it is 0xA0 or above; otherwise it is
            // scanned as a byte of its own.
            if (i + 1 < w.size() && w[i + 1] >= 0xA0) ++i;  // the half-width katakana byte
        } else {
            // Every other high byte, 0x8F among them, rejects EUC-JP.
            return false;
        }
    }
    return true;
}

struct TDeclaredName {
    const char* Name;
    TFileEncoding Encoding;
};

// The names are matched after ASCII lower-casing; any name missing from the list gives Detect.
constexpr TDeclaredName kDeclaredNames[] = {
    {"shift_jis", TFileEncoding::ShiftJis},
    {"shift-jis", TFileEncoding::ShiftJis},
    {"sjis", TFileEncoding::ShiftJis},
    {"utf-8", TFileEncoding::Utf8},
    {"utf8", TFileEncoding::Utf8},
    {"utf_8", TFileEncoding::Utf8},
    {"jis", TFileEncoding::Jis},
    {"iso2022-jp", TFileEncoding::Jis},
    {"iso-2022-jp", TFileEncoding::Jis},
    {"euc", TFileEncoding::EucJp},
    {"euc-jp", TFileEncoding::EucJp},
    {"utf-16", TFileEncoding::Utf16},
    {"utf16", TFileEncoding::Utf16},
    {"utf_16", TFileEncoding::Utf16},
    {"utf-16le", TFileEncoding::Utf16},
    {"utf16le", TFileEncoding::Utf16},
    {"utf_16le", TFileEncoding::Utf16},
    {"utf-16be", TFileEncoding::Utf16BE},
    {"utf16be", TFileEncoding::Utf16BE},
    {"utf_16be", TFileEncoding::Utf16BE},
};

TFileEncoding EncodingOfName(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    for (const TDeclaredName& known : kDeclaredNames) {
        if (TBasicIo::EqualBytes(known.Name, name.c_str())) return known.Encoding;
    }
    return TFileEncoding::Detect;
}

bool IsQuote(uint8_t b) { return b == '"' || b == '\''; }

// The position of the quote mark that closes a quoted part opened at open; a
// mark after a backslash does not close it. npos when none is in the window.
size_t ClosingQuote(std::span<const uint8_t> w, size_t open) {
    for (size_t i = open + 1; i < w.size(); ++i) {
        if (w[i] == w[open] && w[i - 1] != '\\') return i;
    }
    return std::string::npos;
}

// The value after "encoding" at i: blanks, "=", blanks, a quoted value.
TFileEncoding EncodingAttributeValue(std::span<const uint8_t> w, size_t i) {
    while (i < w.size() && w[i] == ' ') ++i;
    if (i >= w.size() || w[i] != '=') return TFileEncoding::Detect;
    ++i;
    while (i < w.size() && w[i] == ' ') ++i;
    if (i >= w.size() || !IsQuote(w[i])) return TFileEncoding::Detect;
    const size_t open = i;
    // The value ends at the next mark of the same kind, with no backslash rule. Example: encoding
    // = 'UTF-8' gives "UTF-8", which is lower-cased to utf-8 and answers Utf8.
    for (size_t close = open + 1; close < w.size(); ++close) {
        if (w[close] == w[open])
            return EncodingOfName(std::string(reinterpret_cast<const char*>(w.data() + open + 1), close - open - 1));
    }
    // A value that is not closed inside the window gives Detect.
    return TFileEncoding::Detect;
}

}  // namespace

bool TBasicIo::EqualBytes(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

bool TBasicIo::FollowedByContinuationBytes(const uint8_t* lead, int n) {
    for (int k = 1; k <= n; ++k) {
        if (lead[k] < 0x80 || lead[k] > 0xBF) return false;
    }
    return true;
}

TFileEncoding TBasicIo::GuessEncoding(std::span<const uint8_t> window) {
    if (window.size() < 3) return TFileEncoding::Detect;
    // The last two bytes can only be trail bytes, never starts. With a 257-byte window the scans
    // start characters at bytes 0 to 254.
    const size_t starts = window.size() - 2;
    // The scan order decides ties. An all-ASCII window, zero padding included, passes the
    // Shift_JIS scan and answers ShiftJis, so UTF-8, EUC-JP and the XML declaration are tried only
    // when that scan rejects the bytes.
    const TFileEncoding shiftJis = ScanShiftJis(window, starts);
    if (shiftJis != TFileEncoding::Detect) return shiftJis;
    if (ScanUtf8(window, starts)) return TFileEncoding::Utf8;
    if (ScanEucJp(window, starts)) return TFileEncoding::EucJp;
    return TFileEncoding::Detect;
}

TFileEncoding TBasicIo::EncodingFromXmlDeclaration(std::span<const uint8_t> window) {
    if (window.size() < 3) return TFileEncoding::Detect;
    // The first "<" anywhere in the window is taken, and it must open "<?xml ". Text before it is
    // allowed.
    const auto less = std::find(window.begin(), window.end(), '<');
    const size_t start = static_cast<size_t>(less - window.begin());
    if (less == window.end() || !StartsWith(window, start, "<?xml ")) return TFileEncoding::Detect;
    // Starts at the blank after "<?xml". Quoted parts are skipped whole, so an "encoding" inside a
    // value is not taken, and "?>" ends a declaration that names no encoding.
    for (size_t i = start + 5; i < window.size(); ++i) {
        if (IsQuote(window[i])) {
            i = ClosingQuote(window, i);
            if (i == std::string::npos) return TFileEncoding::Detect;
        } else if (StartsWith(window, i, "?>")) {
            return TFileEncoding::Detect;
        } else if (StartsWith(window, i, "encoding")) {
            return EncodingAttributeValue(window, i + 8);
        }
    }
    return TFileEncoding::Detect;
}

TFileEncoding TBasicIo::DetectEncoding(TMemoryStream* stream) {
    if (!stream) return TFileEncoding::Detect;
    // A stream shorter than 256 bytes leaves the rest of the window zero, so b1 and b2 read as
    // zero.
    std::array<uint8_t, kWindowBytes> window{};
    // Always reads from the stream's start, whatever its position was.
    stream->SetPosition(0);
    stream->Read(window.data(), kWindowBytes - 1);
    const uint8_t b0 = window[0], b1 = window[1], b2 = window[2];
    switch (b0) {
        case 0xFF: return b1 == 0xFE ? TFileEncoding::Utf16 : TFileEncoding::Detect;
        case 0xFE: return b1 == 0xFF ? TFileEncoding::Utf16BE : TFileEncoding::Detect;
        case 0xEF: return b1 == 0xBB && b2 == 0xBF ? TFileEncoding::Utf8 : TFileEncoding::Detect;
        case '+': return b1 == 'A' ? TFileEncoding::Utf7 : TFileEncoding::Detect;
        // A zero first byte answers UTF-16BE only when the second byte is "<" or SPACE.
        case 0x00: return b1 == '<' || b1 == ' ' ? TFileEncoding::Utf16BE : TFileEncoding::Detect;
        case '<':
            if (b1 == 0x00) return TFileEncoding::Utf16;
            break;
        // After a leading SPACE, bytes 1 to 127 are searched for the first byte that is not a
        // SPACE. All blanks answer Detect; a "+" answers Utf7; anything else goes on to the guess.
        case ' ': {
            if (b1 == 0x00) return TFileEncoding::Utf16;
            const uint8_t* begin = window.data() + 1;
            const uint8_t* end = window.data() + 128;
            const uint8_t* firstOther = std::find_if(begin, end, [](uint8_t b) { return b != ' '; });
            if (firstOther == end) return TFileEncoding::Detect;
            if (*firstOther == '+') return TFileEncoding::Utf7;
            break;
        }
        // Any other first byte answers Detect at once. Example: a text starting with "{" gets no
        // guess, so loading it with Detect fails as undecodable.
        default: return TFileEncoding::Detect;
    }
    // The whole 257-byte window is guessed on, zero byte included; the declaration is read only
    // when all three scans fail.
    const TFileEncoding guessed = GuessEncoding(window);
    return guessed != TFileEncoding::Detect ? guessed : EncodingFromXmlDeclaration(window);
}

}  // namespace orvik::file
