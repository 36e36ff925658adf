#pragma once
// The run-time library's number format settings: what the number formatter
// prints and the number parser reads as the decimal separator.

class TFormatSettings {
public:
    char16_t DecimalSeparator = u'.';

    // The user locale's settings ("." when the locale cannot be read).
    static TFormatSettings Create();
    // The same everywhere: "." as the decimal separator.
    static TFormatSettings Invariant() { return TFormatSettings{}; }
};

// The process's settings, read from the user locale once.
const TFormatSettings& FormatSettings();
