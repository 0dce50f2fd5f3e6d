#pragma once

#include "find/FoundItem.h"

#include "graphics/RowProgress.h"
#include "graphics/TBitmap.h"

#include <stdexcept>
#include <string>
#include <vector>

// Why the text of a picture could not be read at all (the language data is
// missing, the reader could not start); the message is the text the user
// sees.
struct FindError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct FindOptions {
    // The kinds looked for; an empty list finds nothing.
    std::vector<FindKind> Kinds = DefaultFindKinds();
    // The reader's languages, '+' between them, as its language data files
    // are named.
    std::string Languages = "eng+chi_sim";
};

// Reads the text of Picture (light on dark as well as dark on light, small
// interface text as well as large) and returns the items of the kinds asked,
// in reading order (then the IBANs found where a part of the picture was
// read again, see SecondLook), each once; an item of one kind may overlap one of
// another. Safe to call on any thread, on a picture no other thread writes:
// each call makes a reader of its own (loading the language data), which
// reads on a thread of its own while the calling thread waits, and a long
// picture is read in bands. Progress is told on the calling thread, outside
// the reader's own calls, a count rising to the picture's height; it may
// throw to abandon the reading, and the exception then leaves FindItems
// once the reader has stopped. No kind asked or an empty picture reads
// nothing. Throws FindError when the text cannot be read (the language data
// is missing, the reader fails, the picture is wider than 32000 pixels).
std::vector<FoundItem> FindItems(const TBitmap& Picture, const FindOptions& Options, const RowProgress& Progress = {});
