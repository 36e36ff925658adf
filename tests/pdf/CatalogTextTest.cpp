/*
 * Tests CatalogText's edits of the source text of a PDF catalog dictionary: setting /Direction in
 * /ViewerPreferences, placing page mode and layout entries, and fitting text to a given length.
 * ApplyDirection reports one of three outcomes. Edited comes with the new catalog text; InObject
 * is used when the preferences are an indirect reference, which it leaves to the caller;
 * NotDictionary is used when the value is neither.
 */
#include "pdf/CatalogText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using TOutcome = CatalogText::TDirectionEdit::TOutcome;

// One ApplyDirection input, with the outcome expected and the text to compare for that outcome.
struct DirectionCase {
    const char* name;
    std::string catalog;
    TViewDirection direction;
    TOutcome outcome;
    std::string text;  // Edited: the catalog; InObject: its text with a dictionary in the reference's place
};

TEST(CatalogText, Direction) {
    // Duplicate /Direction entries collapse into one, a null value gives way to a dictionary with
    // the blank before it kept, and an object number too large for 32 bits is refused.
    const DirectionCase cases[] = {
        {"added where there is none", "<</Pages 2 0 R>>", TViewDirection::RightToLeft, TOutcome::Edited,
         "<</Pages 2 0 R/ViewerPreferences<</Direction/R2L>>>>"},
        {"inline, every occurrence replaced", "<</Pages 2 0 R/ViewerPreferences<</Direction/L2R/A 1/Direction/L2R>>>>",
         TViewDirection::RightToLeft, TOutcome::Edited, "<</Pages 2 0 R/ViewerPreferences<</Direction/R2L/A 1>>>>"},
        {"null gives way to a dictionary", "<</ViewerPreferences null/Pages 2 0 R>>", TViewDirection::LeftToRight,
         TOutcome::Edited, "<</ViewerPreferences <</Direction/L2R>>/Pages 2 0 R>>"},
        {"a reference is left to the caller", "<</ViewerPreferences 7 0 R/Pages 2 0 R>>", TViewDirection::LeftToRight,
         TOutcome::InObject, "<</ViewerPreferences <</Direction/L2R>>/Pages 2 0 R>>"},
        {"a number", "<</ViewerPreferences 7/Pages 2 0 R>>", TViewDirection::LeftToRight, TOutcome::NotDictionary, ""},
        {"an object number past 32 bits", "<</ViewerPreferences 4294967296 0 R/Pages 2 0 R>>",
         TViewDirection::LeftToRight, TOutcome::NotDictionary, ""},
    };
    for (const DirectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CatalogText::TDirectionEdit edit = CatalogText::ApplyDirection(c.catalog, c.direction);
        ASSERT_EQ(edit.Outcome, c.outcome);
        if (c.outcome == TOutcome::Edited) {
            EXPECT_EQ(edit.Text, c.text);
        }
        // For InObject the catalog text is returned unchanged, the reference "7 0 R" is parsed
        // into Reference and ReferenceText, and WithoutReference holds the catalog with an inline
        // dictionary in the reference's place.
        if (c.outcome != TOutcome::InObject) continue;
        EXPECT_EQ(edit.Text, c.catalog);
        EXPECT_EQ(edit.Reference.Number, 7);
        EXPECT_EQ(edit.ReferenceText, "7 0 ");
        EXPECT_EQ(edit.WithoutReference, c.text);
    }
}

// A catalog needs /Pages whatever else it holds: one taken for its
// settings alone would come out of the edit without them, and be refused
// the next time.
TEST(CatalogText, ViewSettingsNeedAPlace) {
    EXPECT_EQ(CatalogText::BuildCatalogText("<</Type/Catalog>>", TViewPageMode::PageOutlines, TViewPageLayout::Page),
              std::nullopt);
    EXPECT_EQ(CatalogText::BuildCatalogText("<</Type/Catalog/PageLayout/OneColumn>>", TViewPageMode::PageThumbs,
                                            TViewPageLayout::Default),
              std::nullopt);
    // With /Pages present but not a reference, the new entry goes straight after the opening "<<".
    EXPECT_EQ(
        CatalogText::BuildCatalogText("<</Pages[]/Type/Catalog>>", TViewPageMode::PageThumbs, TViewPageLayout::Default),
        "<</PageMode/UseThumbs/Pages[]/Type/Catalog>>")
        << "a /Pages that is no reference: right after the opening";
}

TEST(CatalogText, Lengths) {
    // Blanks are added before the closing ">>" to reach the length, and a length below the text's
    // own leaves it unchanged. 14 characters with spare blanks shrink to 9 by dropping them, and
    // OneByteLonger adds a single blank. DirectionDictionary with None drops the /Direction entry.
    EXPECT_EQ(CatalogText::PaddedTo("<</A 1>>", 11), "<</A 1   >>");
    EXPECT_EQ(CatalogText::PaddedTo("<</A 1>>", 4), "<</A 1>>");
    EXPECT_EQ(CatalogText::PaddedTo("<</A 1      >>", 9), "<</A 1 >>") << "an earlier padding is room";
    EXPECT_EQ(CatalogText::PaddedTo("<</A 1 %c\n  >>", 12), "<</A 1 %c\n>>") << "a comment keeps its line end";
    EXPECT_EQ(CatalogText::OneByteLonger("<</A 1>>"), "<</A 1 >>");
    EXPECT_EQ(CatalogText::DirectionDictionary("<</Direction/L2R/A 1>>", TViewDirection::None), "<</A 1>>");
}

}  // namespace
