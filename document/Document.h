#pragma once

#include "document/MosaicBrush.h"
#include "document/MosaicFill.h"
#include "document/StrokeHistory.h"
#include "graphics/TBitmap.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// True for the extensions that the folder list takes and that a drop and the
// command line accept, in any letter case (".jpg", ".JPEG", ...): cameras and
// phones write "IMG_0001.JPG", "IMG_0001.HEIC". The four formats that Save
// writes, with ".jpeg", and ".webp", ".avif", ".heic", ".heif", which are
// read only. Ext is as ExtractFileExt gives it.
bool IsListedExtension(const std::string& Ext);

// What one operation wrote into the working picture.
struct PictureChange {
    // The working picture was replaced by a load: its size may have changed,
    // and Area is the whole picture.
    bool NewPicture = false;
    // The bounding rectangle of the pixels written; empty when none were.
    TRect Area;
    bool operator==(const PictureChange&) const = default;
};

// The open picture: the picture as loaded (the source), the working picture
// that the brush paints on, the strokes that can be taken back, the fill of
// the next dabs with the secure fill's key, the picture's name and the list
// of the pictures in its folder. The window shows it and quilto-cli runs its
// steps on it; neither writes a pixel but through it.
//
// Every operation that writes pixels of the working picture reports it once,
// after writing, to the change notice: a load, a dab, a rectangle, a stroke
// taken back or put forward, and the return to the picture as loaded.
class Document {
  public:
    using ChangeNotice = std::function<void(const PictureChange&)>;

    // HistoryBytes bounds the stroke history (see StrokeHistory); 0 keeps no
    // history at all, so strokes cannot be taken back (quilto-cli). A document
    // with a history (the window's) readies its working picture for the
    // brush at each load and Undo, every page of the buffer for its copies in
    // memory, so that no dab pays for fresh memory; one without shares the
    // picture as loaded, and its writes pay for the pages they take: a
    // conversion holds the picture once, not twice.
    explicit Document(std::size_t HistoryBytes = StrokeHistory::DefaultMaxBytes);

    // Where the document reports what it wrote; an empty notice reports
    // nowhere.
    void SetChangeNotice(ChangeNotice Notice) { Changed = std::move(Notice); }

    // Decodes the file FileName with the decoder its ending names; it becomes
    // the source and the working picture, named by its file name (no folder).
    // A name whose ending names no decoder keeps the source picture, but the
    // document starts again on it under that name all the same (the window
    // loads that way); false then. Throws PictureError, changing nothing,
    // when the file cannot be read or is damaged.
    bool LoadFromFile(const std::string& FileName);
    // The same for a picture held in memory (standard input, the clipboard),
    // decoded by its first bytes and named Name. False, changing nothing,
    // when they name no decoder.
    bool LoadFromBytes(std::vector<std::uint8_t> Bytes, const std::string& Name);
    // Picture, as decoded elsewhere, becomes the source and working picture,
    // named Name.
    void Load(const TBitmap& Picture, const std::string& Name);

    // One dab of the brush at (X, Y) with the chosen fill (PaintMosaicCells),
    // part of the stroke in progress; ClientRect cuts it as the window's
    // control does. Returns the rectangle written.
    TRect Dab(int X, int Y, int Brush, int Cell, const TRect& ClientRect);
    // Every cell of the Cell grid that the rectangle X <= x < X + W,
    // Y <= y < Y + H touches, with the chosen fill (PaintMosaicRect), as one
    // stroke of its own. Returns the rectangle written.
    TRect PaintRect(int X, int Y, int W, int H, int Cell);
    // Each of Boxes (picture pixels, Left <= x < Right, Top <= y < Bottom)
    // painted in turn as PaintRect paints it, all together as ONE stroke:
    // taken back and put back whole. Returns the bounding rectangle of the
    // pixels written (empty when none: no box, or none on the picture).
    // Throws std::invalid_argument when Cell < 1, before anything is written.
    TRect PaintRects(const std::vector<TRect>& Boxes, int Cell);
    // Ends the stroke in progress, if any.
    void EndStroke() { History.EndStroke(); }
    // Takes back the newest stroke still on the picture; false when none is.
    bool StrokeBack();
    // Puts back the stroke taken back last; false when there is none.
    bool StrokeForward();
    // True while a stroke is on the picture (see StrokeHistory).
    bool StrokesInEffect() const { return History.StrokesInEffect(); }
    // Undo: the working picture becomes the picture as loaded again, sharing
    // its pixels until the brush first writes; no stroke is left to take back.
    void RestoreSource();

    FillKind Fill() const { return FillChosen; }
    void SetFill(FillKind Kind) { FillChosen = Kind; }
    // The secure fill's key: drawn anew from the system's random source for
    // every picture loaded, never saved nor shown; set for a repeatable run.
    std::uint64_t FillKey() const { return Key; }
    void SetFillKey(std::uint64_t NewKey) { Key = NewKey; }

    // Lists the listed pictures of FileName's folder in the file system's
    // order, and returns the index of FileName's own entry in it (0 when it
    // has none), which becomes FileIndex.
    int BuildFileList(const std::string& FileName);
    // No folder: the list is emptied (a picture from the clipboard).
    void ForgetFolder();
    // The folder keys: the path of the next (or previous) picture of the
    // list, wrapping around at its ends, which becomes FileIndex. Require a
    // list that is not empty.
    std::string NextFile();
    std::string PreviousFile();
    const std::vector<std::string>& FileList() const { return Files; }
    int FileIndex() const { return Index; }
    // The folder of the list, "/" at its end; empty without one.
    const std::string& FolderPath() const { return Folder; }

    // The name of the picture (no folder); empty before the first load.
    const std::string& PictureName() const { return Name; }
    const TBitmap& SourceBitmap() const { return Source; }
    const TBitmap& WorkingPicture() const { return Working; }
    // The working picture, for a view that reads it by gathering its rows
    // (see TBitmap); it must write no pixel.
    TBitmap& WorkingPictureForView() { return Working; }
    // The working picture as it is now, for saving or copying: it shares the
    // pixels (no copy is made) and never sees a later write. It may be read
    // on another thread while the document goes on writing.
    TBitmap Snapshot() const { return Working; }

  private:
    // The rest of every load: the working picture becomes the source one,
    // named NewName, with no stroke and a new key.
    void Restart(const std::string& NewName);
    // The working picture becomes the source one, readied for the brush when
    // the document keeps a history.
    void ShareSource();
    // Adds Area to what was written since the load, and reports it.
    void Wrote(const TRect& Area);
    void Notify(const PictureChange& Change);
    MosaicFill CurrentFill() const { return MosaicFill{FillChosen, &Source, Key}; }

    TBitmap Source;
    TBitmap Working;
    bool KeepsHistory;
    StrokeHistory History;
    FillKind FillChosen = FillKind::Average;
    std::uint64_t Key;
    std::string Name;
    std::vector<std::string> Files;
    int Index = 0;
    std::string Folder;
    // The bounding rectangle of the pixels written since the picture was
    // loaded or restored.
    TRect Written;
    ChangeNotice Changed;
};
