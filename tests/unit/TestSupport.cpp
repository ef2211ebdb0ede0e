/*
 * Errors gather in one list shared by the whole process, and a scratch folder lives as long as its
 * object. ShownDiffersFromComposed joins the picture helpers: it grabs the shown pixels, paints
 * the control afresh and passes both to PixelsDiffer, where an empty string means equal.
 */
#include "TestSupport.h"

#include <cstdlib>
#include <stdexcept>

#include "Forms.h"
#include "TestDisplay.h"

std::vector<std::string>& ShownErrors()
{
    static std::vector<std::string> errors;
    return errors;
}

void PaintControl(TControl* Control, TBitmap& Target) { RenderControl(Control, &Target); }

void Pump(int Milliseconds) { PumpEvents(Milliseconds); }

ScratchDir::ScratchDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs a writable string; FPath
    // is set only once the folder exists.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a folder in " + std::filesystem::temp_directory_path().string());
    FPath = pattern;
}

ScratchDir::~ScratchDir()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // Deleting entries needs write permission on their folder, so it is given back before the
    // iterator steps inside. Links are left out because the change would follow them out of the
    // tree.
    for (auto it = fs::recursive_directory_iterator(FPath, ec); it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(FPath, ec);
}

std::unique_ptr<TBitmap> PatternBitmap(int W, int H, int Seed)
{
    auto b = std::make_unique<TBitmap>(W, H);
    for (int y = 0; y < H; y += 4)
        for (int x = 0; x < W; x += 4) {
            // With Seed 0, the square at (4, 0) gives 28, hence colour 0x1C3854.
            b->Canvas()->Brush()->SetColor(static_cast<TColor>(((x * 7 + y * 13 + Seed) % 251) * 0x010203));
            b->Canvas()->FillRect(Rect(x, y, x + 4, y + 4));
        }
    return b;
}

std::string PixelsDiffer(const TBitmap& A, const TBitmap& B)
{
    if (A.Width() != B.Width() || A.Height() != B.Height())
        return std::to_string(A.Width()) + " x " + std::to_string(A.Height()) + " against " + std::to_string(B.Width()) +
               " x " + std::to_string(B.Height());
    int count = 0;
    std::string first;
    for (int y = 0; y < A.Height(); ++y)
        for (int x = 0; x < A.Width(); ++x)
            if (A.Pixel(x, y) != B.Pixel(x, y) && count++ == 0)
                first = " first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ," + first;
}

std::string ShownDiffersFromComposed(TControl* Control)
{
    TBitmap shown, composed;
    // A failed grab must return a text, as an empty one would pass for equality.
    if (!GrabShownPixels(Control, shown))
        return "nothing shown";
    PaintControl(Control, composed);
    return PixelsDiffer(shown, composed);
}
