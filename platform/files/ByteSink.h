#pragma once

#include <cstddef>

// Where an encoder writes its bytes. Write() either takes every byte or throws.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual void Write(const void* Data, std::size_t Size) = 0;
};
