#pragma once

#include "graphics/TPictureDecoder.h"

// A decoder that decodes the whole file in LoadFromSource and keeps the
// picture until AssignTo hands it over, which then cannot fail (BMP, PNG and
// GIF; JPEG decodes when handing over).
class TEagerPictureDecoder : public TPictureDecoder {
  public:
    void AssignTo(TBitmap& Target) override { Target.Assign(Picture); }

  protected:
    // Set by LoadFromSource of the format.
    TBitmap Picture;
};
