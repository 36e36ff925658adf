#pragma once
// One glibc iconv conversion between two charsets, used by the text
// encodings. Text enters and leaves as UTF-16 little-endian bytes.

#include <iconv.h>

#include <string>
#include <string_view>

class TIconvConverter {
public:
    // Raises EEncodingError when iconv does not know one of the charsets.
    TIconvConverter(const char* toCharset, const char* fromCharset);
    ~TIconvConverter();
    TIconvConverter(const TIconvConverter&) = delete;
    TIconvConverter& operator=(const TIconvConverter&) = delete;

    // Converts the whole input; raises EEncodingError on an invalid or
    // incomplete sequence.
    std::string Convert(std::string_view input);

    // Converts UTF-16 LE input (the converter must read "UTF-16LE"); every
    // character that the target cannot represent, and every unpaired
    // surrogate, becomes the substitute character instead (converted like
    // the text, so that stateful targets such as UTF-7 stay well-formed).
    std::string ConvertReplacing(std::string_view utf16le, char16_t substitute);

private:
    // Runs iconv over the input into out; answers the errno that stopped it
    // (0 at the end of the input) and advances input past what it consumed.
    int Step(std::string_view& input, std::string& out);
    void Flush(std::string& out);
    void Reset();

    iconv_t handle_;
    const char* from_;
    const char* to_;
};
