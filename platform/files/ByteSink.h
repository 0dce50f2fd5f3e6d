#pragma once

#include <cstddef>

// Where an encoder writes its bytes. Write() either takes every byte or throws.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual void Write(const void* data, std::size_t size) = 0;
};
