#pragma once
// Whether an object that the edit rewrites lies inside another object: an
// entry of the cross-reference data may name a position inside another
// stream's data (text in an embedded file, in a page's content), where
// readers read an object all the same; rewriting it there would change the
// other stream and leave its /Length wrong.
//
// Judged by the nearest object before the position that an entry names, as
// readers read it: a stream's data up to its /Length (an object of its own
// found through its entry), or up to "endstream" where /Length does not end
// there; a string up to its end. Only the bytes before the position decide,
// so that the edit (which changes bytes there and behind) leaves the answer
// for the edited file as it was. An object that some entry places between a
// stream and the position hides that stream: finding it would mean reading
// every object before the position. Costs one pass over the entries and the
// reading of a few objects.

#include <cstdint>
#include <optional>

#include "pdf/SplicedFile.h"
#include "pdf/XrefEntry.h"
#include "pdf/XrefIndex.h"

namespace EnclosingObject {

// The object around position: the object that the nearest readable entry
// before it names, when that object's bytes reach past position. Nothing
// when they end before it, or no entry before it names an object that can be
// read. Read before the edit splices anything (positions as loaded).
std::optional<TXrefEntry> Around(const TSplicedFile& file, const TXrefIndex& index, int64_t position);

}  // namespace EnclosingObject
