#include "platform/JsonTextReader.h"

#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/JsonExceptions.h"

namespace {

using Json = nlohmann::json;
using TToken = TJsonTextReader::TToken;

// Collects the parser's events as tokens; stops after a first token that
// does not open an object.
class TTokenCollector : public nlohmann::json_sax<Json> {
public:
    explicit TTokenCollector(std::vector<TToken>& tokens) : tokens_(tokens) {}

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
        Last(TJsonToken::String).Text = UnicodeString::FromUtf8(value);
        return Continue();
    }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return Add(TJsonToken::StartObject); }
    bool key(string_t& value) override {
        Last(TJsonToken::PropertyName).Text = UnicodeString::FromUtf8(value);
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
    const std::string utf8 = source_.ToUtf8();
    if (IsBlank(utf8)) return;
    TTokenCollector collector(tokens_);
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
