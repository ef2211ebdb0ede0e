#pragma once
// The masked image list: pictures of one size, each drawn without the pixels
// of the colour it was added with.

#include <memory>

#include "Graphics.h"

class TImageListImpl;

class TImageList : public TPersistent {
public:
    TImageList(int AWidth, int AHeight);
    ~TImageList() override;
    std::string ClassName() const override { return "TImageList"; }

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const;

    // Adds the top-left Width x Height pixels of Image; its pixels of exactly
    // MaskColor become see-through, and so does whatever Image does not cover.
    // Returns the new entry's index, or -1 for an empty picture.
    int AddMasked(const TBitmap* Image, TColor MaskColor);
    // Draws entry Index with its top-left corner at X, Y; the see-through
    // pixels leave the canvas as it was. An unknown index draws nothing.
    void Draw(TCanvas* Canvas, int X, int Y, int Index) const;

private:
    int FWidth;
    int FHeight;
    std::unique_ptr<TImageListImpl> FImpl;
};
