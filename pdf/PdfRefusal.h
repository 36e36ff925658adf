#pragma once
// Why the editor refused a file: a kind that callers and tests can rely on,
// the object and byte offset concerned where there is one, and a short text
// for a person made from them ("trailer at 1234: /Prev unreadable").

#include <cstdint>
#include <optional>
#include <string>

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

// Where a refused file's fault stands: what is there ("object", "trailer",
// "cross-reference stream"), its object number and its byte offset (counted
// as the file's positions are), each where known.
struct TPdfPlace {
    std::string What;
    std::optional<int64_t> ObjectNumber;
    std::optional<int64_t> Offset;

    // The place for a person: "object 5 at 1234", "trailer at 99".
    std::string Describe() const {
        std::string text = What;
        if (ObjectNumber) text += " " + std::to_string(*ObjectNumber);
        if (Offset) text += " at " + std::to_string(*Offset);
        return text;
    }
};

// A refusal: its kind, the object and the byte offset it concerns where it
// concerns one, and a text for a person made from them and what is wrong
// ("object 5 at 1234: dictionary not well formed"). Kind None is what a part
// that produces no value returns when it succeeds (see TPdfResult for those
// that do).
struct TPdfRefusal {
    TPdfRefusalKind Kind = TPdfRefusalKind::None;
    std::string Text;
    std::optional<int64_t> ObjectNumber = std::nullopt;
    std::optional<int64_t> Offset = std::nullopt;

    explicit operator bool() const { return Kind != TPdfRefusalKind::None; }

    // A refusal of a fault at place: its fields kept, the text "<place>: <detail>".
    static TPdfRefusal At(TPdfRefusalKind kind, const TPdfPlace& place, const std::string& detail) {
        return {kind, place.Describe() + ": " + detail, place.ObjectNumber, place.Offset};
    }
    // A TooLarge refusal for the number that what names at place (a position
    // or a length beyond the limit of PdfLimits::FileSize bytes).
    static TPdfRefusal BeyondLimit(const TPdfPlace& place, const std::string& what) {
        return At(TPdfRefusalKind::TooLarge, place,
                  what + " beyond the " + std::to_string(PdfLimits::FileSize) + "-byte limit");
    }
};
