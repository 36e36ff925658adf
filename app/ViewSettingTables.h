#pragma once
// The one table of each view setting that the window and its settings file
// use: a row per position of the window's list, in the list's order, with
// the code that the position stands for, the code's name in the settings
// file and the list's item. The list positions (ViewListPositions.h), the
// names (SandrelSetting.h) and the lists' items (SandrelMainFrm) all come
// from here.
//
// Each table holds every code of its setting once, under names that differ:
// the checks at the end refuse to compile a table that does not, and a code
// that pdf/ViewSettings.h gains is refused (-Wswitch, an error in every
// build) until it is listed in IsViewSettingCode, and then until it has its
// row.

#include <cstddef>
#include <cstdint>

#include "pdf/ViewSettings.h"

template <typename TCode>
struct TViewSettingRow {
    TCode Code;
    const char16_t* Name;  // in the settings file
    const char16_t* Item;  // in the window's list
};

inline constexpr TViewSettingRow<TViewPageMode> PageModeRows[] = {
    {TViewPageMode::Page, u"page", u"ページ"},
    {TViewPageMode::PageOutlines, u"page_outlines", u"ページ+見出し"},
    {TViewPageMode::PageThumbs, u"page_thumbs", u"ページ+サムネイル"},
};

// Ordered for the user, not by code.
inline constexpr TViewSettingRow<TViewPageLayout> PageLayoutRows[] = {
    {TViewPageLayout::Default, u"default", u"標準"},
    {TViewPageLayout::Page, u"page", u"単一ページ"},
    {TViewPageLayout::Column, u"column", u"連続"},
    {TViewPageLayout::PageTwo, u"page_two", u"見開き"},
    {TViewPageLayout::ColumnTwo, u"column_two", u"連続見開き"},
    {TViewPageLayout::PageTwoCover, u"page_two_cover", u"見開き(表紙別)"},
    {TViewPageLayout::ColumnTwoCover, u"column_two_cover", u"連続見開き(表紙別)"},
};

inline constexpr TViewSettingRow<TViewDirection> DirectionRows[] = {
    {TViewDirection::None, u"none", u"指定しない"},
    {TViewDirection::LeftToRight, u"left_to_right", u"左→右"},
    {TViewDirection::RightToLeft, u"right_to_left", u"右→左"},
};

// Whether code is one of the setting's enumerators. Each switch names every
// enumerator and has no default, so that the compiler names one that is
// missing.
constexpr bool IsViewSettingCode(TViewPageMode code) {
    switch (code) {
        case TViewPageMode::Page:
        case TViewPageMode::PageOutlines:
        case TViewPageMode::PageThumbs: return true;
    }
    return false;
}

constexpr bool IsViewSettingCode(TViewPageLayout code) {
    switch (code) {
        case TViewPageLayout::Default:
        case TViewPageLayout::Page:
        case TViewPageLayout::PageTwo:
        case TViewPageLayout::PageTwoCover:
        case TViewPageLayout::Column:
        case TViewPageLayout::ColumnTwo:
        case TViewPageLayout::ColumnTwoCover: return true;
    }
    return false;
}

constexpr bool IsViewSettingCode(TViewDirection code) {
    switch (code) {
        case TViewDirection::None:
        case TViewDirection::LeftToRight:
        case TViewDirection::RightToLeft: return true;
    }
    return false;
}

namespace view_setting_checks {

// The codes are small: every enumerator lies below this bound.
inline constexpr uint32_t CodeBound = 256;

constexpr bool SameText(const char16_t* a, const char16_t* b) {
    while (*a != u'\0' && *a == *b) ++a, ++b;
    return *a == *b;
}

// Every enumerator below CodeBound in exactly one row, every row an
// enumerator, and the names non-empty and all different.
template <typename TCode, size_t N>
constexpr bool ListsEveryCodeOnce(const TViewSettingRow<TCode> (&rows)[N]) {
    size_t listed = 0;
    for (uint32_t code = 0; code < CodeBound; ++code) {
        size_t rowsOfCode = 0;
        for (const TViewSettingRow<TCode>& row : rows)
            if (static_cast<uint32_t>(row.Code) == code) ++rowsOfCode;
        if (rowsOfCode != (IsViewSettingCode(static_cast<TCode>(code)) ? 1u : 0u)) return false;
        listed += rowsOfCode;
    }
    for (size_t i = 0; i < N; ++i) {
        if (rows[i].Name == nullptr || rows[i].Name[0] == u'\0' || rows[i].Item == nullptr) return false;
        for (size_t j = 0; j < i; ++j)
            if (SameText(rows[i].Name, rows[j].Name)) return false;
    }
    return listed == N;
}

static_assert(ListsEveryCodeOnce(PageModeRows));
static_assert(ListsEveryCodeOnce(PageLayoutRows));
static_assert(ListsEveryCodeOnce(DirectionRows));

}  // namespace view_setting_checks
