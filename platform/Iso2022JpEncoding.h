#pragma once
// Code page 50220: ISO-2022-JP over the repertoire of code page 932.
//
// The text goes through glibc's EUC-JP-MS (the EUC form of 932's repertoire)
// and is framed with the ISO-2022-JP escape sequences: ESC ( B for ASCII,
// ESC $ B for JIS X 0208 (NEC and IBM rows and the user-defined rows
// included), ESC ( I for half-width katakana and ESC $ ( D for the JIS X 0212
// plane. Reading also accepts ESC ( J and ESC $ @. A text that is not in ASCII
// mode is switched back before every control character and at its end, so
// every line ends in ASCII mode. The escape character itself cannot be
// written and becomes "?".

#include "platform/TextEncoding.h"

class TIso2022JpEncoding : public TEncoding {
public:
    UnicodeString GetString(const uint8_t* bytes, size_t count) const override;
    std::string GetBytes(const UnicodeString& text) const override;

    // The framing alone, between EUC-JP-MS bytes and ISO-2022-JP bytes.
    static std::string FromEuc(const std::string& euc);
    static std::string ToEuc(const uint8_t* bytes, size_t count);
};
