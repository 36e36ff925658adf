#pragma once
// The catalog's edits as text: a dictionary's bytes in, the edited bytes
// out, positions counting from 0 in the text. No file, no cross-reference
// data: where a setting lives in another object, the result says which
// object, and the caller (TPdfCatalogEditor) finds it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pdf/PdfLexer.h"
#include "pdf/ViewSettings.h"

namespace CatalogText {

// The catalog dictionary with its /PageMode and /PageLayout set: every
// occurrence of either key removed and the new entries put where the first
// of them stood, else right after the /Pages entry. Codes without a name
// (0 and unknown ones) add no entry. Nothing when the dictionary has no
// /Pages, whatever else it holds.
std::optional<std::string> BuildCatalogText(std::string_view catalog, TViewPageMode mode, TViewPageLayout layout);

// The dictionary text without any occurrence of key ("/" included, found as
// TPdfDictionary finds keys), each taken with its value whatever it is.
std::string RemoveEntry(std::string_view text, std::string_view key);

// What setting the direction does with the catalog's text.
struct TDirectionEdit {
    enum class TOutcome {
        Edited,         // Text is the catalog's new text
        InObject,       // /ViewerPreferences is a reference: the object it names takes the direction
        NotWellFormed,  // the inline viewer-preferences dictionary is not well formed
        NotDictionary,  // /ViewerPreferences is neither a dictionary, null, nor a reference
    };
    TOutcome Outcome = TOutcome::Edited;
    std::string Text;
    // InObject: the reference, its text up to the "R", and the catalog's
    // text with a direct dictionary in the reference's place, for a
    // reference that readers take as null.
    TPdfReference Reference;
    std::string ReferenceText;
    std::string WithoutReference;
};
// Sets the direction in the catalog's viewer preferences: a dictionary
// added where there is none, the inline one's /Direction entries replaced,
// a null value replaced by a dictionary; a reference is left to the caller.
TDirectionEdit ApplyDirection(std::string_view catalog, TViewDirection direction);

// A separate viewer-preferences dictionary with its /Direction set.
std::string DirectionDictionary(std::string_view dictionary, TViewDirection direction);

// The dictionary padded with blanks before its closing ">>" to length bytes,
// the blanks already standing there counted as room (as it is when it does
// not fit).
std::string PaddedTo(std::string_view dictionary, int32_t length);
// The dictionary one byte longer: a blank before its closing ">>".
std::string OneByteLonger(std::string_view dictionary);

}  // namespace CatalogText
