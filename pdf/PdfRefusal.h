#pragma once
// Why the editor refused a file: a kind that callers and tests can rely on,
// and a short text for a person, naming the place where it helps
// ("/Prev loop at 1234", "catalog inside an encrypted object stream").

#include <cstdint>
#include <string>
#include <utility>

#include "pdf/PdfLimits.h"

enum class TPdfRefusalKind {
    None,               // nothing refused
    Unreadable,         // the file could not be opened or read
    NoStartXref,        // no usable "startxref" at the end
    BrokenXref,         // cross-reference data that cannot be read as it stands
    XrefLoop,           // a "/Prev" chain that comes back to a section
    UnsupportedXref,    // cross-reference data of a kind this editor cannot keep valid
    NoCatalog,          // no catalog entry or object to be found
    MalformedObject,    // an object whose header or dictionary is not well formed
    UnsupportedFilter,  // an object stream encoded in a way this editor cannot encode again
    Encrypted,          // an encrypted object stream holds what must change
    Signed,             // the file carries a digital signature the edit would break
    TooLarge,           // offsets or sizes that the edited file could not hold
    Changed,            // the file changed on disk after it was loaded
    Unwritable,         // the edited file could not be written or put in place
};

// The kind's name as written above ("NoStartXref"), for messages and logs.
inline const char* RefusalKindName(TPdfRefusalKind kind) {
    switch (kind) {
        case TPdfRefusalKind::None: return "None";
        case TPdfRefusalKind::Unreadable: return "Unreadable";
        case TPdfRefusalKind::NoStartXref: return "NoStartXref";
        case TPdfRefusalKind::BrokenXref: return "BrokenXref";
        case TPdfRefusalKind::XrefLoop: return "XrefLoop";
        case TPdfRefusalKind::UnsupportedXref: return "UnsupportedXref";
        case TPdfRefusalKind::NoCatalog: return "NoCatalog";
        case TPdfRefusalKind::MalformedObject: return "MalformedObject";
        case TPdfRefusalKind::UnsupportedFilter: return "UnsupportedFilter";
        case TPdfRefusalKind::Encrypted: return "Encrypted";
        case TPdfRefusalKind::Signed: return "Signed";
        case TPdfRefusalKind::TooLarge: return "TooLarge";
        case TPdfRefusalKind::Changed: return "Changed";
        case TPdfRefusalKind::Unwritable: return "Unwritable";
    }
    return "Unknown";
}

struct TPdfRefusal {
    TPdfRefusalKind Kind = TPdfRefusalKind::None;
    std::string Text;

    explicit operator bool() const { return Kind != TPdfRefusalKind::None; }
};

// Records a refusal in first unless one is recorded there already: the first
// reason of a failure is the one told. False, so that a refusal reads
// "return Refuse(Refusal, kind, text);" where it happens.
inline bool Refuse(TPdfRefusal& first, TPdfRefusalKind kind, std::string text) {
    if (!first) first = {kind, std::move(text)};
    return false;
}

// A TooLarge refusal for the number that what names (a position or a length
// beyond the limit of PdfLimits::FileSize bytes); false.
inline bool RefuseBeyondLimit(TPdfRefusal& first, const std::string& what) {
    return Refuse(first, TPdfRefusalKind::TooLarge,
                  what + " beyond the " + std::to_string(PdfLimits::FileSize) + "-byte limit");
}
