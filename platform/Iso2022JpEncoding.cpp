/*
 * Converts between ISO-2022-JP bytes and text by way of EUC-JP-MS. GetString strips the escape
 * framing with ToEuc and lets iconv decode the EUC bytes. GetBytes has iconv encode the text to
 * EUC bytes, with "?" for what cannot be encoded, and FromEuc adds the framing. TEucWriter
 * remembers the mode last announced so that FromEuc writes an escape only on a change, and
 * ReadEscape maps each accepted escape to its mode while reading.
 */
#include "platform/Iso2022JpEncoding.h"

#include "platform/IconvConverter.h"

namespace {

// The character sets a stream can be switched to; writing and reading both start in Ascii.
enum class TMode { Ascii, Jis0208, Kana, Jis0212 };

constexpr char kEscape = '\x1B';

// The escape that FromEuc writes to enter each mode; ReadEscape also accepts two older ones.
const char* EscapeSequence(TMode mode) {
    switch (mode) {
        case TMode::Ascii: return "\x1B(B";
        case TMode::Jis0208: return "\x1B$B";
        case TMode::Kana: return "\x1B(I";
        case TMode::Jis0212: return "\x1B$(D";
    }
    // Reached only for a value outside the enumeration.
    return "";
}

// The byte range of JIS characters; space, DEL and control bytes lie outside it.
bool IsGraphic(uint8_t byte) { return byte >= 0x21 && byte <= 0x7E; }

[[noreturn]] void Invalid(size_t offset) {
    throw EEncodingError(UnicodeString::FromUtf8("invalid ISO-2022-JP sequence at byte " + std::to_string(offset)));
}

class TEucWriter {
public:
    explicit TEucWriter(std::string& out) : out_(out) {}

    void Switch(TMode mode) {
        if (mode_ == mode) return;
        out_ += EscapeSequence(mode);
        mode_ = mode;
    }
    // EUC bytes carry the high bit and ISO-2022-JP is 7-bit, so clearing it gives the JIS byte:
    // 0xB0 becomes 0x30.
    void Put(uint8_t byte) { out_ += static_cast<char>(byte & 0x7F); }

private:
    std::string& out_;
    TMode mode_ = TMode::Ascii;
};

// The mode that an escape sequence at offset selects; raises for any other
// sequence. Advances offset past it.
TMode ReadEscape(const uint8_t* bytes, size_t count, size_t& offset) {
    // Compares only when enough bytes remain, so a truncated escape at the end never reads past
    // count.
    auto matches = [&](const char* sequence) {
        const std::string_view s(sequence);
        if (count - offset < s.size()) return false;
        return std::string_view(reinterpret_cast<const char*>(bytes + offset), s.size()) == s;
    };
    struct Known {
        const char* sequence;
        TMode mode;
    };
    static constexpr Known kKnown[] = {{"\x1B(B", TMode::Ascii},   {"\x1B(J", TMode::Ascii},
                                       {"\x1B$B", TMode::Jis0208}, {"\x1B$@", TMode::Jis0208},
                                       {"\x1B(I", TMode::Kana},    {"\x1B$(D", TMode::Jis0212}};
    for (const Known& known : kKnown) {
        if (matches(known.sequence)) {
            offset += std::string_view(known.sequence).size();
            return known.mode;
        }
    }
    // No accepted sequence, or a truncated one, raises with the offset of the escape byte.
    Invalid(offset);
}

}  // namespace

std::string TIso2022JpEncoding::FromEuc(const std::string& euc) {
    std::string out;
    TEucWriter writer(out);
    for (size_t i = 0; i < euc.size(); ++i) {
        const auto byte = static_cast<uint8_t>(euc[i]);
        // The bytes after the current one; a lead byte without its trail bytes falls to the last
        // branch and becomes "?".
        const size_t left = euc.size() - i - 1;
        if (byte == 0x8E && left >= 1) {
            writer.Switch(TMode::Kana);
            writer.Put(static_cast<uint8_t>(euc[++i]));
        } else if (byte == 0x8F && left >= 2) {
            writer.Switch(TMode::Jis0212);
            writer.Put(static_cast<uint8_t>(euc[++i]));
            writer.Put(static_cast<uint8_t>(euc[++i]));
        } else if (byte >= 0xA1 && byte <= 0xFE && left >= 1) {
            writer.Switch(TMode::Jis0208);
            writer.Put(byte);
            writer.Put(static_cast<uint8_t>(euc[++i]));
        } else {
            writer.Switch(TMode::Ascii);
            // ESC is refused because ReadEscape would take it back as a mode change; control
            // characters also land here and so switch back to ASCII.
            out += byte < 0x80 && byte != 0x1B ? static_cast<char>(byte) : '?';
        }
    }
    writer.Switch(TMode::Ascii);
    return out;
}

std::string TIso2022JpEncoding::ToEuc(const uint8_t* bytes, size_t count) {
    std::string euc;
    TMode mode = TMode::Ascii;
    size_t i = 0;
    while (i < count) {
        const uint8_t byte = bytes[i];
        if (byte == kEscape) {
            // ReadEscape has already moved i past the sequence.
            mode = ReadEscape(bytes, count, i);
            continue;
        }
        if (byte >= 0x80) Invalid(i);
        if (mode == TMode::Ascii || !IsGraphic(byte)) {
            // Control characters and blanks pass in every mode.
            euc += static_cast<char>(byte);
            ++i;
        } else if (mode == TMode::Kana) {
            // Kana bytes run from 0x21 to 0x5F; 0x31 becomes 0x8E 0xB1.
            if (byte > 0x5F) Invalid(i);
            euc += '\x8E';
            euc += static_cast<char>(byte | 0x80);
            ++i;
        } else {
            // A lead byte at the end, or followed by a control or blank byte, is not a whole
            // character.
            if (i + 1 >= count || !IsGraphic(bytes[i + 1])) Invalid(i);
            // Only JIS X 0212 pairs take the 0x8F prefix; in JIS X 0208 mode the pair 0x30 0x21
            // becomes 0xB0 0xA1.
            if (mode == TMode::Jis0212) euc += '\x8F';
            euc += static_cast<char>(byte | 0x80);
            euc += static_cast<char>(bytes[i + 1] | 0x80);
            i += 2;
        }
    }
    return euc;
}

UnicodeString TIso2022JpEncoding::GetString(const uint8_t* bytes, size_t count) const {
    TIconvConverter converter("UTF-16LE", "EUC-JP-MS");
    return FromUtf16LeBytes(converter.Convert(ToEuc(bytes, count)));
}

std::string TIso2022JpEncoding::GetBytes(const UnicodeString& text) const {
    TIconvConverter converter("EUC-JP-MS", "UTF-16LE");
    return FromEuc(converter.ConvertReplacing(Utf16LeBytes(text), u'?'));
}
