#pragma once

#include "ui_Unit1.h"

#include "document/Document.h"
#include "document/StrokeHistory.h"
#include "find/FindItems.h"
#include "mainwindow/pictures/BackgroundSaves.h"
#include "mainwindow/pictures/ClosingInput.h"
#include "mainwindow/pictures/PictureWorker.h"
#include "mainwindow/shell/OuterGeometry.h"
#include "widgets/CloseRequestSignals.h"
#include "widgets/PictureDialogs.h"

#include <QTimer>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TApplication;
class QAction;
class QKeyEvent;
class QMenu;
class QMimeData;
class QProgressBar;
class QTimer;

// A rectangle of the picture as Qt gives it; null for an empty one.
inline QRect ToQRect(const TRect& R) {
    return R.IsEmpty() ? QRect() : QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
}

// The main window. Its controls keep the names of the form (SpeedButton1,
// UpDown2, Label4, ScrollBox1, Image1, ...); its handlers are defined in the
// folders of their concern: shell/ (start-up, settings, fitting), pictures/
// (loading, opening, saving) and mosaic/ (strokes, spinners, undo).
class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT
  public:
    // Builds the window from its form, then runs FormCreate.
    explicit TForm1(TApplication& Application);
    // FormDestroy.
    ~TForm1() override;

    TOpenPictureDialog OpenPictureDialog1;
    TSavePictureDialog SavePictureDialog1;

    // What the window reads from the desktop: the work area's size, the
    // whole screen's size, the window manager's frame around this window as the window system
    // reports it (left, top, right, bottom; null while the window manager
    // has drawn none; checked as every report is, see OuterGeometry) and the
    // thickness of a scroll bar. An empty member reads the primary screen,
    // the window manager and the style; tests set the desktop they need.
    struct DesktopHooks {
        std::function<QSize()> WorkArea;
        std::function<QSize()> Screen;
        std::function<QMargins()> FrameMargins;
        std::function<int()> ScrollBarExtent;
    };
    static DesktopHooks DesktopSeam;
    // The bytes the stroke history of a window made from now on may hold;
    // tests set a small bound.
    static inline std::size_t StrokeHistoryBytes = StrokeHistory::DefaultMaxBytes;

    // What reads the text of a picture for Ctrl+F, on the reading's worker
    // thread: FindItems, unless tests set another.
    using Finder = std::function<std::vector<FoundItem>(const TBitmap& Picture, const FindOptions& Options,
                                                        const RowProgress& Progress)>;
    static inline Finder FinderSeam;

    // The open picture the window shows.
    const Document& OpenDocument() const { return Doc; }

  protected:
    void closeEvent(QCloseEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    // The editor's keys (Ctrl+O, Ctrl+S, Ctrl+Q, Ctrl+Z, Ctrl+Shift+Z,
    // Ctrl+Y, Ctrl+V, Shift+Insert, Ctrl+C), the zoom and fill keys, Ctrl+F
    // and Enter, taken here after AppMessage has seen the press.
    void keyPressEvent(QKeyEvent* Event) override;

  private:
    friend struct TForm1Probe; // tests read the private fields through it

    // shell/
    void ApplyLayout();
    void FormCreate();
    void FormDestroy();
    void FormClose();
    void ReadSettings();
    void ApplySavedGeometry();
    struct SettingBinding;
    static const SettingBinding* SettingBindings();
    // The outer rectangle (Left, Top, Width, Height): with the window
    // manager's frame once one is believed, the window's own before.
    QRect OuterRect() const;
    // Gives the window this outer rectangle, held to the minimum outer size
    // with the corner kept.
    void SetOuterRect(int Left, int Top, int Width, int Height);
    void ConnectHandlers();
    void SpeedButton3Click();
    // SIGTERM, SIGHUP: the session asks the program to end. A modal dialog
    // or box that is open is cancelled, then the window closes as Exit
    // closes it.
    void CloseOnRequest();
    void LayOutControls();
    QSize WorkArea() const;
    QSize ScreenSize() const;
    int ScrollBarExtent() const;
    void FrameChanged(const QMargins& Before);
    void InstallWheelFilters();
    void MeasureFrame();
    void FitWindow(int ClientWidth, int ClientHeight);
    void CheckBox1Click();
    void FormMouseWheel(int WheelDelta);
    // The zoom keys: one step in or out, 100 %, the largest step at which the
    // whole picture fits the view.
    void ZoomIn();
    void ZoomOut();
    void ZoomActualSize();
    void ZoomToFit();
    // Shows the picture at zoom step Step, keeping the picture point under
    // the pointer (under the view's centre when the pointer is not over the
    // picture) where it is.
    void Zoom(int Step);
    // The picture loaded as shown at the zoom.
    QSize ShownPictureSize() const;
    // pictures/
    void LoadPicture(const std::string& FileName);
    // The caption, fitting and controls for the picture just loaded.
    void ShowSourcePicture();
    // The document's notice: the view follows every write.
    void PictureWritten(const PictureChange& Change);
    void SpeedButton1Click();
    void OpenPicture(const std::string& FileName);
    void WMDropFiles(const std::string& DroppedName);
    void AppMessage(QKeyEvent& Msg);
    void SpeedButton2Click();
    // Ctrl+V, Shift+Insert: the clipboard's picture, loaded as a file is.
    void PastePicture();
    // Ctrl+C: the working picture to the clipboard, as PNG and BMP.
    void CopyPicture();
    // Loads the picture that Mime carries, named as the clipboard; false when
    // it carries none.
    bool TakePicture(const QMimeData& Mime);
    // The work on worker threads (pictures/BackgroundWork.cpp): saves and
    // copies run from snapshots while the window goes on answering; a timer
    // looks in on them, shows a save's progress and its error, and closes
    // the window once a close waited for them.
    void SaveInBackground(BackgroundSaves::Order Order);
    void FollowBackgroundWork();
    void LookInOnWork();
    void SaveEnded(const std::exception_ptr& Error);
    void CopyEnded();
    void ShowSaveProgress();
    // Shows the first error of the work when nothing is in the way; false
    // when it waits.
    bool ShowWorkError();
    bool WorkLeft() const;
    // The close handler's first step: true when the close must wait for the
    // work (input is ignored until then); a second close request while it
    // waits ends the program at once.
    bool WaitBeforeClosing();
    void FinishClosing();
    // mosaic/
    void PaintMosaic(int X, int Y, int Brush, int Cell);
    void Image1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void Image1MouseMove(int X, int Y);
    void Image1MouseUp(Qt::MouseButton Button, int X, int Y);
    // Shift+drag (mosaic/Rectangles.cpp): the cells of the rectangle from
    // the press point to the pointer (picture points, both inside it) are
    // outlined while the left button is held, and painted as one stroke at
    // its release.
    void StartRectangle(int X, int Y);
    void DragRectangle(int X, int Y);
    void ReleaseRectangle(int X, int Y);
    // The window lost the mouse while a button may be held on the picture: a
    // modal window opened, the window was deactivated, or the release went
    // to another client. What the mouse held ends here as a release would
    // end it: the stroke (Image1MouseUp); a rectangle is dropped.
    void MouseLost();
    // Drops the rectangle being dragged, if any, painting and recording
    // nothing: a right press, a folder key, a picture loaded, the loss of
    // the mouse.
    void CancelRectangle();
    // Every RectangleTickMilliseconds while a rectangle is held: with the
    // pointer beyond an edge of the view, the view scrolls by the distance
    // outside; the rectangle follows the picture point under the pointer.
    void RectangleTick();
    static constexpr int RectangleTickMilliseconds = 30;
    // The outline and the size note for the rectangle as it is now.
    void ShowRectangle();
    void SpeedButton4Click();
    void UpDown1Click();
    void UpDown2Click();
    // Whether Image1 outlines the cells under the pointer.
    void ShowCells(bool On);
    // The cell-size lock: UpDown2 and Label4 disabled, Undo offered.
    void LockCellSize(bool On);
    // Ctrl+Z: takes back the last stroke; Ctrl+Shift+Z, Ctrl+Y: puts it back.
    void StrokeBack();
    void StrokeForward();
    // The fill of the next dabs, shown by the fill menu's check and by the
    // colours of the cells outline.
    void SetFill(FillKind Kind);
    // The tool bar's menu of fills, opened by a right click on the tool bar.
    void BuildFillMenu();
    // Finding what to cover (mosaic/Finding.cpp): the menu's item and its
    // kinds, kept as the setting "Find" (the kinds' names, commas between
    // them; a value that names anything else reads as the default).
    void BuildFindMenu();
    void ReadFindSetting(const std::string& Value);
    std::string FindSettingText() const;
    std::vector<FindKind> CheckedFindKinds() const;
    // Ctrl+F: with nothing found shown and no reading under way, reads the
    // picture's text from a snapshot on a worker thread; otherwise drops what
    // was found, or the reading.
    void FindToCover();
    // The reading returned: its items become the suggestions, each on.
    void ReadingEnded();
    // The suggestions' cells outlined at the cell size now.
    void ShowSuggestions();
    // Drops the suggestions and the reading under way: no text read is kept
    // after the picture changes.
    void ForgetFound();
    // A left press at (X, Y) while suggestions are shown: turns off or on
    // the smallest whose cells hold the point; false when none does.
    bool ToggleSuggestion(int X, int Y);
    // Enter: every suggestion that is on painted as one stroke, which locks
    // the cell size.
    void CoverSuggestions();
    // Ctrl+1, Ctrl+2, Ctrl+3.
    void ChooseAverageFill() { SetFill(FillKind::Average); }
    void ChooseSecureFill() { SetFill(FillKind::Secure); }
    void ChooseSolidFill() { SetFill(FillKind::Solid); }

    TApplication& App;
    bool CentreAtFirstShow = false;
    // The outer rectangle under the window manager's frame; FrameChanged
    // keeps FrameWidth and FrameHeight in step with the frame.
    OuterGeometry Geometry{*this, QSize(470, 320), DesktopSeam.FrameMargins, [this] { return ScreenSize(); },
                           [this](const QMargins& Before) { FrameChanged(Before); }};
    // The picture, its strokes, its fill and its folder.
    Document Doc{StrokeHistoryBytes};
    QMenu* FillMenu = nullptr;
    // The kinds' check items of the menu, in the order of FindGroups.
    std::vector<QAction*> FindItemsChecked;
    // What Ctrl+F found: each item's box and whether Enter covers it.
    struct Suggestion {
        TRect Box;
        bool On = true;
    };
    std::vector<Suggestion> Suggestions;
    // The reading under way, and the boxes it leaves for the window.
    struct FoundBoxes;
    std::unique_ptr<PictureWorker> Reading;
    std::shared_ptr<FoundBoxes> ReadingResult;
    // Readings dropped, let go once they have stopped.
    std::vector<std::unique_ptr<PictureWorker>> DroppedReadings;
    // Says that a reading found nothing, from the event loop.
    QTimer NothingFoundTimer;
    // While the window lives, SIGTERM and SIGHUP reach it as CloseOnRequest.
    CloseRequestSignals SessionEnd{SIGTERM, SIGHUP};
    // The work on worker threads, see SaveInBackground.
    struct CopiedBytes;
    BackgroundSaves Saves;
    std::unique_ptr<PictureWorker> Copying;
    std::shared_ptr<CopiedBytes> CopyResult;
    // Copies replaced by a newer Ctrl+C, let go once they have stopped.
    std::vector<std::unique_ptr<PictureWorker>> DroppedCopies;
    // The clipboard's changes: counted, but for the program's own copies.
    int ClipboardChanges = 0;
    int ChangesAtCopy = 0;
    bool SettingClipboard = false;
    bool WatchingClipboard = false;
    std::vector<std::exception_ptr> WorkErrors;
    bool ShowingWorkError = false;
    bool SaveAskedWhileFull = false;
    bool ClosingWhenDone = false;
    std::unique_ptr<ClosingInput> ClosingFilter;
    QTimer* WorkTimer = nullptr;
    QTimer* SaveDialogTimer = nullptr;
    QTimer* ErrorBoxTimer = nullptr;
    QProgressBar* SaveBar = nullptr;

    // The settings file the close writes; empty when there is none.
    std::string IniFileName;
    int SavedWidth = 0;
    int SavedHeight = 0;
    int SavedTop = 0;
    int SavedLeft = 0;
    int JpegQuality = 0;
    bool Drawing = false;
    // The rectangle being dragged: its press point and the pointer's, in
    // picture pixels.
    bool RectangleHeld = false;
    QPoint RectangleStart;
    QPoint RectangleEnd;
    QTimer RectangleTimer;
    int FrameWidth = 0;
    int FrameHeight = 0;
};
