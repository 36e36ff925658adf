#pragma once
// The three view settings that the editor writes into a PDF's catalog, as
// unsigned codes. Codes outside the named ones add no entry, like 0.

#include <cstdint>

enum class TViewPageMode : uint32_t { Page = 0, PageOutlines = 1, PageThumbs = 2 };

enum class TViewPageLayout : uint32_t {
    Default = 0,
    Page = 1,
    PageTwo = 2,
    PageTwoCover = 3,
    Column = 4,
    ColumnTwo = 5,
    ColumnTwoCover = 6,
};

enum class TViewDirection : uint32_t { None = 0, LeftToRight = 1, RightToLeft = 2 };
