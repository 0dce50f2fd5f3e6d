#pragma once

#include <functional>

// Told by an encoder, on the thread that runs it, how many of the picture's
// rows it has encoded so far (1 to the picture's height, rising). It is
// called from the encoder's own code between calls into a C library, never
// from inside one, so it may throw to abandon the encode: the exception then
// leaves the encoder as its own errors do. An empty one is never called.
using RowProgress = std::function<void(int RowsDone)>;
