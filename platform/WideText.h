#pragma once
// Comparison of terminated UTF-16 texts.

// Negative, zero or positive as a sorts before, equal to or after b, code
// unit by code unit; a null text counts as empty.
int lstrcmpW(const char16_t* a, const char16_t* b);
