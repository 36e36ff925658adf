#include "platform/JsonTextReader.h"

#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_map>

#include "platform/JsonExceptions.h"

namespace {

using Json = nlohmann::json;
using TToken = TJsonTextReader::TToken;

bool IsHigh(char16_t ch) { return ch >= 0xD800 && ch <= 0xDBFF; }
bool IsLow(char16_t ch) { return ch >= 0xDC00 && ch <= 0xDFFF; }
bool IsSurrogate(char16_t ch) { return ch >= 0xD800 && ch <= 0xDFFF; }

// The value of the four hexadecimal digits at text[at]; -1 when they are not.
int HexUnit(const std::u16string& text, size_t at) {
    if (at + 4 > text.size()) return -1;
    int value = 0;
    for (size_t k = at; k < at + 4; ++k) {
        const char16_t ch = text[k];
        int digit = -1;
        if (ch >= u'0' && ch <= u'9') digit = ch - u'0';
        if (ch >= u'a' && ch <= u'f') digit = ch - u'a' + 10;
        if (ch >= u'A' && ch <= u'F') digit = ch - u'A' + 10;
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

// Strings holding an unpaired surrogate: a file name's undecodable bytes are
// kept as such surrogates and written as their \u escapes, which the parser
// refuses (and UTF-8 cannot carry the surrogates themselves). Those strings
// are decoded here; the parser is given U+FFFD in place of each surrogate,
// written in the same number of characters, so that its error positions
// stay true.
struct TLoneSurrogates {
    std::optional<std::u16string> Parsed;               // the text for the parser, when it differs
    std::unordered_map<size_t, UnicodeString> Strings;  // by the string's number in the text
};

class TLoneSurrogateScanner {
public:
    explicit TLoneSurrogateScanner(const std::u16string& text) : text_(text) {}

    TLoneSurrogates Scan() {
        size_t number = 0;
        for (size_t i = 0; i < text_.size(); ++i) {
            if (text_[i] != u'"') continue;
            i = String(i + 1, number++);
        }
        return std::move(found_);
    }

private:
    // Reads the string whose characters start at i; answers the position of
    // its closing quote (or the text's end).
    size_t String(size_t i, size_t number) {
        std::u16string decoded;
        bool unpaired = false;
        while (i < text_.size() && text_[i] != u'"') {
            if (text_[i] != u'\\') {
                i = Character(i, decoded, unpaired);
            } else if (i + 1 < text_.size() && text_[i + 1] == u'u' && HexUnit(text_, i + 2) >= 0) {
                i = Escaped(i, decoded, unpaired);
            } else {
                decoded += i + 1 < text_.size() ? Unescaped(text_[i + 1]) : u'\\';
                i += 2;
            }
        }
        if (unpaired) found_.Strings.emplace(number, UnicodeString(std::move(decoded)));
        return i;
    }

    size_t Character(size_t i, std::u16string& decoded, bool& unpaired) {
        const char16_t ch = text_[i];
        decoded += ch;
        if (IsHigh(ch) && i + 1 < text_.size() && IsLow(text_[i + 1])) {
            decoded += text_[i + 1];
            return i + 2;
        }
        if (IsSurrogate(ch)) {
            unpaired = true;
            Parsed()[i] = 0xFFFD;
        }
        return i + 1;
    }

    // A \uXXXX escape at i, with the escape of a low surrogate behind it
    // when it is a high one.
    size_t Escaped(size_t i, std::u16string& decoded, bool& unpaired) {
        const auto unit = static_cast<char16_t>(HexUnit(text_, i + 2));
        decoded += unit;
        if (IsHigh(unit) && i + 7 < text_.size() && text_[i + 6] == u'\\' && text_[i + 7] == u'u' &&
            HexUnit(text_, i + 8) >= 0 && IsLow(static_cast<char16_t>(HexUnit(text_, i + 8)))) {
            decoded += static_cast<char16_t>(HexUnit(text_, i + 8));
            return i + 12;
        }
        if (IsSurrogate(unit)) {
            unpaired = true;
            Parsed().replace(i + 2, 4, u"fffd");
        }
        return i + 6;
    }

    // The character that a one-letter escape stands for; the parser refuses
    // any letter that is not one.
    static char16_t Unescaped(char16_t letter) {
        switch (letter) {
            case u'b': return u'\b';
            case u'f': return u'\f';
            case u'n': return u'\n';
            case u'r': return u'\r';
            case u't': return u'\t';
            default: return letter;
        }
    }

    std::u16string& Parsed() {
        if (!found_.Parsed) found_.Parsed = text_;
        return *found_.Parsed;
    }

    const std::u16string& text_;
    TLoneSurrogates found_;
};

// Collects the parser's events as tokens; stops after a first token that
// does not open an object.
class TTokenCollector : public nlohmann::json_sax<Json> {
public:
    TTokenCollector(std::vector<TToken>& tokens, const std::unordered_map<size_t, UnicodeString>& decoded)
        : tokens_(tokens), decoded_(decoded) {}

    bool null() override { return Add(TJsonToken::Null); }
    bool boolean(bool value) override {
        Last(TJsonToken::Boolean).Boolean = value;
        return Continue();
    }
    bool number_integer(number_integer_t value) override {
        Last(TJsonToken::Integer).Integer = value;
        return Continue();
    }
    bool number_unsigned(number_unsigned_t value) override {
        // Beyond 64-bit integers a number is kept as a double, never cut.
        if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return number_float(static_cast<double>(value), {});
        return number_integer(static_cast<int64_t>(value));
    }
    bool number_float(number_float_t value, const string_t&) override {
        Last(TJsonToken::Float).Float = value;
        return Continue();
    }
    bool string(string_t& value) override {
        Last(TJsonToken::String).Text = TextOf(value);
        return Continue();
    }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return Add(TJsonToken::StartObject); }
    bool key(string_t& value) override {
        Last(TJsonToken::PropertyName).Text = TextOf(value);
        return Continue();
    }
    bool end_object() override { return Add(TJsonToken::EndObject); }
    bool start_array(std::size_t) override { return Add(TJsonToken::StartArray); }
    bool end_array() override { return Add(TJsonToken::EndArray); }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) override {
        errorOffset_ = position;
        errorText_ = error.what();
        failed_ = true;
        return false;
    }

    bool Failed() const { return failed_; }
    size_t ErrorOffset() const { return errorOffset_; }
    const std::string& ErrorText() const { return errorText_; }

private:
    // The text of the next string in the text (member names included).
    UnicodeString TextOf(const std::string& parsed) {
        const auto found = decoded_.find(strings_++);
        return found != decoded_.end() ? found->second : UnicodeString::FromUtf8(parsed);
    }

    // Appends a token of the type and answers it, for its value.
    TToken& Last(TJsonToken type) {
        tokens_.emplace_back();
        tokens_.back().Type = type;
        return tokens_.back();
    }
    bool Add(TJsonToken type) {
        Last(type);
        return Continue();
    }
    // Only a text that begins with an object is read on.
    bool Continue() const { return tokens_.size() > 1 || tokens_.front().Type == TJsonToken::StartObject; }

    std::vector<TToken>& tokens_;
    const std::unordered_map<size_t, UnicodeString>& decoded_;
    size_t strings_ = 0;
    bool failed_ = false;
    size_t errorOffset_ = 0;
    std::string errorText_;
};

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// The parser's own explanation, without its prefix and its byte position.
std::string Reason(const std::string& what) {
    const size_t column = what.find("column ");
    const size_t colon = column == std::string::npos ? std::string::npos : what.find(": ", column);
    return colon == std::string::npos ? what : what.substr(colon + 2);
}

[[noreturn]] void RaiseAt(const std::string& utf8, size_t offset, const std::string& reason) {
    // The parser counts bytes after the offending one; report that character
    // by line and by character within the line.
    offset = std::min(offset, utf8.size());
    int line = 1;
    int position = 0;
    for (size_t i = 0; i < offset; ++i) {
        const char c = utf8[i];
        if (c == '\n' || (c == '\r' && (i + 1 >= utf8.size() || utf8[i + 1] != '\n'))) {
            ++line;
            position = 0;
        } else if (c != '\r' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++position;
        }
    }
    position = std::max(position, 1);
    throw EJsonReaderException(UnicodeString::FromUtf8("JSON text is not well-formed at line " + std::to_string(line) +
                                                       ", position " + std::to_string(position) + ": " + reason),
                               line, position);
}

}  // namespace

TJsonTextReader::TJsonTextReader(const UnicodeString& text) : source_(text) {}

void TJsonTextReader::Tokenise() {
    tokenised_ = true;
    const TLoneSurrogates unpaired = TLoneSurrogateScanner(source_.str()).Scan();
    const std::string utf8 = unpaired.Parsed ? UnicodeString(*unpaired.Parsed).ToUtf8() : source_.ToUtf8();
    if (IsBlank(utf8)) return;
    TTokenCollector collector(tokens_, unpaired.Strings);
    Json::sax_parse(utf8, &collector, nlohmann::detail::input_format_t::json, true, false);
    if (collector.Failed()) {
        tokens_.clear();
        RaiseAt(utf8, collector.ErrorOffset(), Reason(collector.ErrorText()));
    }
}

bool TJsonTextReader::Read() {
    if (!tokenised_) Tokenise();
    if (next_ >= tokens_.size()) {
        next_ = tokens_.size() + 1;
        return false;
    }
    ++next_;
    return true;
}

const TJsonTextReader::TToken& TJsonTextReader::Current() const {
    static const TToken kNone;
    return next_ >= 1 && next_ <= tokens_.size() ? tokens_[next_ - 1] : kNone;
}
