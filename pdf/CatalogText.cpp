#include "pdf/CatalogText.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "pdf/PdfDictionary.h"

namespace {

std::string_view PageModeText(TViewPageMode mode) {
    switch (mode) {
        case TViewPageMode::PageOutlines: return "/PageMode/UseOutlines";
        case TViewPageMode::PageThumbs: return "/PageMode/UseThumbs";
        default: return {};
    }
}

std::string_view PageLayoutText(TViewPageLayout layout) {
    switch (layout) {
        case TViewPageLayout::Page: return "/PageLayout/SinglePage";
        case TViewPageLayout::PageTwo: return "/PageLayout/TwoPageLeft";
        case TViewPageLayout::PageTwoCover: return "/PageLayout/TwoPageRight";
        case TViewPageLayout::Column: return "/PageLayout/OneColumn";
        case TViewPageLayout::ColumnTwo: return "/PageLayout/TwoColumnLeft";
        case TViewPageLayout::ColumnTwoCover: return "/PageLayout/TwoColumnRight";
        default: return {};
    }
}

std::string_view DirectionText(TViewDirection direction) {
    switch (direction) {
        case TViewDirection::LeftToRight: return "/Direction/L2R";
        case TViewDirection::RightToLeft: return "/Direction/R2L";
        default: return {};
    }
}

// The dictionary text with addition right after its opening "<<".
std::string InsertAfterOpening(std::string_view dictionary, std::string_view addition) {
    const size_t after = TPdfDictionary::Opening(dictionary).value_or(0) + 2;
    std::string text(dictionary.substr(0, after));
    text += addition;
    text += dictionary.substr(after);
    return text;
}

// The text with its last two bytes (a dictionary's closing ">>") left out.
std::string_view WithoutClose(std::string_view dictionary) { return dictionary.substr(0, dictionary.size() - 2); }

}  // namespace

namespace CatalogText {

std::optional<std::string> BuildCatalogText(std::string_view catalog, TViewPageMode mode, TViewPageLayout layout) {
    // Without /Pages no reader shows a page of it. Asked of the catalog
    // whatever else it holds: the edit removes both settings' keys, so a
    // catalog accepted for holding one of them would come out refused.
    const TPdfDictionary keys(catalog);
    const std::optional<TPdfDictionary::TKey> pages = keys.Find("/Pages");
    if (!pages) return std::nullopt;
    // The first occurrence of either key marks the place: every occurrence
    // goes below, and none stands before it.
    const std::vector<TPdfDictionary::TKey> pageModes = keys.FindAll("/PageMode");
    const std::vector<TPdfDictionary::TKey> pageLayouts = keys.FindAll("/PageLayout");
    std::optional<size_t> insertion;
    if (!pageModes.empty()) insertion = pageModes.front().Name;
    if (!pageLayouts.empty()) insertion = std::min(insertion.value_or(SIZE_MAX), pageLayouts.front().Name);
    if (!insertion) {
        if (const std::optional<TPdfReference> reference = TPdfLexer(catalog).ReferenceAt(pages->Value))
            insertion = reference->End;
        else
            insertion = TPdfDictionary::Opening(catalog).value_or(0) + 2;
    }
    // Every removal starts at or after the insertion point, which so keeps
    // marking the same place; the entries of both keys go in one pass over
    // the keys already read (their ranges never overlap).
    std::vector<TPdfDictionary::TKey> removed = pageModes;
    removed.insert(removed.end(), pageLayouts.begin(), pageLayouts.end());
    std::sort(removed.begin(), removed.end(),
              [](const TPdfDictionary::TKey& a, const TPdfDictionary::TKey& b) { return a.Name < b.Name; });
    std::string text;
    size_t from = 0;
    for (const TPdfDictionary::TKey& entry : removed) {
        text += catalog.substr(from, entry.Name - from);
        from = entry.ValueEnd;
    }
    text += catalog.substr(from);
    std::string result = text.substr(0, *insertion);
    result += PageModeText(mode);
    result += PageLayoutText(layout);
    result += std::string_view(text).substr(*insertion);
    return result;
}

std::string RemoveEntry(std::string_view text, std::string_view key) {
    // The value goes with its key whatever it is (name, reference, number,
    // string, array, dictionary): a key left alone would break the dictionary.
    // A key written twice goes twice, so that no stale value is left to win.
    // One walk finds them all, so that a key written many times costs no
    // more than a long dictionary.
    std::string result;
    size_t from = 0;
    for (const TPdfDictionary::TKey& entry : TPdfDictionary(text).FindAll(key)) {
        result += text.substr(from, entry.Name - from);
        from = entry.ValueEnd;
    }
    result += text.substr(from);
    return result;
}

TDirectionEdit ApplyDirection(std::string_view catalog, TViewDirection direction) {
    using TOutcome = TDirectionEdit::TOutcome;
    const std::string_view addition = DirectionText(direction);
    TDirectionEdit edit;
    const std::optional<TPdfDictionary::TKey> key = TPdfDictionary(catalog).Find("/ViewerPreferences");
    if (!key) {
        edit.Text = std::string(WithoutClose(catalog)) + "/ViewerPreferences<<" + std::string(addition) + ">>>>";
        return edit;
    }
    const size_t value = key->Value;
    const size_t end = key->ValueEnd;
    const auto replacedBy = [&](std::string_view text, size_t from) {
        return std::string(catalog.substr(0, value)) + std::string(text) + std::string(catalog.substr(from));
    };
    if (catalog.substr(value, 2) == "<<") {
        const std::string_view inlined = catalog.substr(value, end - value);
        if (!TPdfDictionary(inlined).IsWellFormed()) {
            edit.Outcome = TOutcome::NotWellFormed;
            return edit;
        }
        edit.Text = replacedBy(InsertAfterOpening(RemoveEntry(inlined, "/Direction"), addition), end);
        return edit;
    }
    // A value that readers take as null gives way to a dictionary of its own.
    const std::string dictionary = "<<" + std::string(addition) + ">>";
    if (catalog.substr(value, end - value) == "null") {
        edit.Text = replacedBy(dictionary, end);
        return edit;
    }
    const std::optional<TPdfReference> reference = TPdfLexer(catalog).ReferenceAt(value);
    if (!reference || reference->Number > std::numeric_limits<int32_t>::max()) {
        edit.Outcome = TOutcome::NotDictionary;
        return edit;
    }
    edit.Outcome = TOutcome::InObject;
    edit.Text = std::string(catalog);
    edit.Reference = *reference;
    edit.ReferenceText = std::string(catalog.substr(value, reference->End - 1 - value));
    edit.WithoutReference = replacedBy(dictionary, reference->End);
    return edit;
}

std::string DirectionDictionary(std::string_view dictionary, TViewDirection direction) {
    return InsertAfterOpening(RemoveEntry(dictionary, "/Direction"), DirectionText(direction));
}

std::string PaddedTo(std::string_view dictionary, int32_t length) {
    // Blanks before the close (an earlier padding among them) are room too;
    // a line end that ends a comment is not.
    std::string_view body = WithoutClose(dictionary);
    while (!body.empty() && body.back() == ' ') body.remove_suffix(1);
    const auto size = static_cast<int32_t>(body.size() + 2);
    if (size > length) return std::string(dictionary);
    return std::string(body) + std::string(static_cast<size_t>(length - size), ' ') + ">>";
}

std::string OneByteLonger(std::string_view dictionary) { return std::string(WithoutClose(dictionary)) + " >>"; }

}  // namespace CatalogText
