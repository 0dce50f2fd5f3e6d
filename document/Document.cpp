/*
 * Keeps an open picture as a source and a working copy, and routes each change of the copy through
 * one path. The loads end in Restart, which renews the working picture, the strokes and the key.
 * Painting first lets the history save the cells at stake, then paints, then passes the written
 * rectangle to Wrote, which widens Written and reports the change. RestoreSource later reports
 * Written as the area to redraw. The folder list is separate state, stepped through by Index.
 */
#include "document/Document.h"

#include "files/FileNameParts.h"
#include "files/FolderSearch.h"
#include "graphics/PictureFormats.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <utility>

bool IsListedExtension(const std::string& Ext) {
    static const std::string listed[] = {".BMP", ".JPG", ".JPEG", ".PNG", ".GIF", ".WEBP", ".AVIF", ".HEIC", ".HEIF"};
    return std::find(std::begin(listed), std::end(listed), AsciiUpperCase(Ext)) != std::end(listed);
}

namespace {

// An empty rectangle must not take part in the minimum: joining 0,0,0,0 with 40,40,48,48 would
// otherwise give 0,0,48,48.
TRect Union(const TRect& A, const TRect& B) {
    if (A.IsEmpty())
        return B;
    if (B.IsEmpty())
        return A;
    return TRect{std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
                 std::max(A.Bottom, B.Bottom)};
}

} // namespace

Document::Document(std::size_t HistoryBytes)
    : KeepsHistory(HistoryBytes != 0), History(HistoryBytes), Key(NewFillKey()) {}

bool Document::LoadFromFile(const std::string& FileName) {
    // When this throws, Restart is not reached, so name, strokes and key stay as they were.
    const bool known = LoadPictureFile(FileName, Source);
    Restart(ExtractFileName(FileName));
    return known;
}

bool Document::LoadFromBytes(std::vector<std::uint8_t> Bytes, const std::string& NewName) {
    // Decoding goes to a local picture, so a failure leaves Source untouched.
    TBitmap picture;
    if (!DecodePicture(std::move(Bytes), picture))
        return false;
    Load(picture, NewName);
    return true;
}

void Document::Load(const TBitmap& Picture, const std::string& NewName) {
    Source.Assign(Picture);
    Restart(NewName);
}

void Document::ShareSource() {
    if (KeepsHistory)
        Working.AssignForWriting(Source);
    else
        Working.Assign(Source);
}

void Document::Restart(const std::string& NewName) {
    ShareSource();
    // The strokes of the picture replaced can no longer be taken back.
    History.Clear();
    // Every load replaces the key, so a key set for a repeatable run must be set after loading.
    Key = NewFillKey();
    Name = NewName;
    Written = TRect{};
    // Comes last, so that the receiver of the notice already finds the new picture, name and key.
    Notify(PictureChange{true, TRect{0, 0, Working.Width(), Working.Height()}});
}

void Document::Wrote(const TRect& Area) {
    Written = Union(Written, Area);
    Notify(PictureChange{false, Area});
}

void Document::Notify(const PictureChange& Change) {
    if (Changed)
        Changed(Change);
}

// The history first saves what the dab is about to write.
TRect Document::Dab(int X, int Y, int Brush, int Cell, const TRect& ClientRect) {
    if (KeepsHistory)
        History.BeforeDab(Working, DabArea(Working.Width(), Working.Height(), ClientRect, X, Y, Brush, Cell), Cell);
    const TRect written = PaintMosaicCells(Working, ClientRect, X, Y, Brush, Cell, CurrentFill());
    Wrote(written);
    return written;
}

TRect Document::PaintRect(int X, int Y, int W, int H, int Cell) {
    // RectArea divides by Cell, so a size below 1 skips the history and reaches PaintMosaicRect,
    // which throws.
    if (KeepsHistory && Cell >= 1) {
        History.EndStroke();
        // The area saved is widened to whole cells: with Cell 8, X 5 and W 15, columns 0 to 23 are
        // covered, cut at the picture's edge.
        History.BeforeDab(Working, RectArea(Working.Width(), Working.Height(), X, Y, W, H, Cell), Cell);
    }
    const TRect written = PaintMosaicRect(Working, X, Y, W, H, Cell, CurrentFill());
    History.EndStroke();
    Wrote(written);
    return written;
}

// The history saves each cell once in a stroke, before the first box that
// paints it: a cell two boxes share comes back as it was before either.
TRect Document::PaintRects(const std::vector<TRect>& Boxes, int Cell) {
    if (Cell < 1)
        throw std::invalid_argument("cell size below 1");
    // Closes a brush stroke still in progress, so that the boxes do not join it.
    History.EndStroke();
    TRect written;
    for (const TRect& box : Boxes) {
        const int w = box.Right - box.Left;
        const int h = box.Bottom - box.Top;
        if (KeepsHistory)
            History.BeforeDab(Working, RectArea(Working.Width(), Working.Height(), box.Left, box.Top, w, h, Cell),
                              Cell);
        written = Union(written, PaintMosaicRect(Working, box.Left, box.Top, w, h, Cell, CurrentFill()));
    }
    History.EndStroke();
    Wrote(written);
    return written;
}

bool Document::StrokeBack() {
    TRect written;
    if (!History.Undo(Working, &written))
        return false;
    // Pixels put back count as written too, so Written still covers them.
    Wrote(written);
    return true;
}

bool Document::StrokeForward() {
    TRect written;
    if (!History.Redo(Working, &written))
        return false;
    Wrote(written);
    return true;
}

// The working picture differs from the source only where it was written
// since the load, so that is all there is to report.
void Document::RestoreSource() {
    // Copied first, because Written is cleared before the notice that needs it.
    const TRect written = Written;
    ShareSource();
    History.Clear();
    Written = TRect{};
    Notify(PictureChange{false, written});
}

int Document::BuildFileList(const std::string& FileName) {
    Files.clear();
    Folder = ExtractFilePath(FileName);
    for (std::string& entry : SearchFolder(Folder))
        if (IsListedExtension(ExtractFileExt(entry)))
            Files.push_back(std::move(entry));
    const std::string own = ExtractFileName(FileName);
    Index = 0;
    for (std::size_t i = 0; i < Files.size(); ++i)
        if (Files[i] == own)
            Index = static_cast<int>(i);
    return Index;
}

void Document::ForgetFolder() {
    Files.clear();
    Index = 0;
    Folder.clear();
}

std::string Document::NextFile() {
    // Of three files, index 2 steps to 3, which equals the size and becomes 0.
    if (++Index == static_cast<int>(Files.size()))
        Index = 0;
    return Folder + Files.at(static_cast<std::size_t>(Index));
}

std::string Document::PreviousFile() {
    // Index 0 of three files becomes 3, then 2 after the decrement.
    if (Index == 0)
        Index = static_cast<int>(Files.size());
    --Index;
    return Folder + Files.at(static_cast<std::size_t>(Index));
}
