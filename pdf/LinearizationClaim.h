#pragma once
// Whether readers take a file as linearized ("fast web view"), decided as
// they decide it: from the file's first object, read as tokens (white space
// of every form and comments between them, the header line being one), and
// from the first "N G obj <<" that starts at a digit within the first 1024
// bytes, as qpdf looks for it. Where either is a dictionary with a positive
// /Linearized, readers take the file as linearized when its length is the
// integer its /L states (written with a sign or leading zeros, as readers
// accept it). A /L that is no integer (1862.0, a reference) or none at all
// leaves the length unchecked by some readers (qpdf 11 among them): they
// take the file as linearized whatever its length.

#include <cstdint>
#include <optional>
#include <vector>

#include "pdf/SplicedFile.h"

struct TLinearizationClaim {
    // The lengths that the linearization dictionaries state.
    std::vector<int64_t> Lengths;
    // Set when some reader takes the file as linearized at any length.
    bool AnyLength = false;
    // Where the (first) linearization dictionary stands, and its object's
    // number; nothing when there is none.
    std::optional<int64_t> Position;
    std::optional<int64_t> ObjectNumber;

    // True when readers take a file of that length as linearized.
    bool At(int64_t length) const;

    // The claim of file's edited bytes, positions counted from its start.
    static TLinearizationClaim Of(const TSplicedFile& file);
};
