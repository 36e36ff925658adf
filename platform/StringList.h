#pragma once
// Lists of texts: TStrings is the list as the layers above pass it around,
// TStringList the list they create.

#include <vector>

#include "platform/UnicodeString.h"

class TStrings {
public:
    virtual ~TStrings() = default;

    int Count() const { return static_cast<int>(items_.size()); }
    // 0-based, as the run-time library counts list entries.
    const UnicodeString& operator[](int index) const { return items_.at(static_cast<size_t>(index)); }
    const UnicodeString& Strings(int index) const { return (*this)[index]; }
    // Appends text and answers its index.
    int Add(const UnicodeString& text) {
        items_.push_back(text);
        return Count() - 1;
    }
    void Clear() { items_.clear(); }

private:
    std::vector<UnicodeString> items_;
};

class TStringList : public TStrings {};
