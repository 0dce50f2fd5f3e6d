#include "mainwindow/Unit1.h"

#include "files/FileNameParts.h"
#include "files/LocalFileUri.h"
#include "widgets/TApplication.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QSysInfo>

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

// The formats that are read only follow the first five entries, which keep
// their indexes.
const char* const OpenFilter =
    "所有图片文件|*.jpg;*.jpeg;*.bmp;*.png;*.gif;*.webp;*.avif;*.heic;*.heif|"
    "位图文件(*.bmp)|*.bmp|JPEG(*.JPG;*.JPEG)|*.jpg;*.jpeg|PNG(*.PNG)|*.png|GIF(*.GIF)|*.gif|"
    "WebP (*.webp)|*.webp|AVIF (*.avif)|*.avif|HEIF (*.heic;*.heif)|*.heic;*.heif";

// The virtual key codes of the keys the folder list answers.
constexpr int VK_ESCAPE = 27;
constexpr int VK_PRIOR = 33; // Page Up
constexpr int VK_NEXT = 34;  // Page Down
constexpr int VK_LEFT = 37;
constexpr int VK_UP = 38;
constexpr int VK_RIGHT = 39;
constexpr int VK_DOWN = 40;

// The virtual key code of a Qt key; 0 for a key the folder list ignores.
int VirtualKey(int QtKey) {
    static constexpr std::pair<int, int> keys[] = {
        {Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_PageUp, VK_PRIOR}, {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_Left, VK_LEFT},
        {Qt::Key_Up, VK_UP},         {Qt::Key_Right, VK_RIGHT},  {Qt::Key_Down, VK_DOWN}};
    for (const auto& [qt, virtualKey] : keys)
        if (qt == QtKey)
            return virtualKey;
    return 0;
}

} // namespace

void TForm1::SpeedButton1Click() {
    OpenPictureDialog1.Filter = QString::fromUtf8(OpenFilter);
    if (!OpenPictureDialog1.Execute(this))
        return;
    std::string name = QFile::encodeName(OpenPictureDialog1.FileName).toStdString();
    Doc.BuildFileList(name);
    LoadPicture(name);
    SpeedButton2->setEnabled(true);
}

void TForm1::OpenPicture(const std::string& FileName) {
    if (!IsListedExtension(ExtractFileExt(FileName))) {
        App.ShowMessage(QString::fromUtf8("不支持的文件格式！"));
        return;
    }
    Doc.BuildFileList(FileName);
    LoadPicture(FileName);
    SpeedButton2->setEnabled(true);
}

// Files, and the picture data that a web browser or an image viewer drags.
void TForm1::dragEnterEvent(QDragEnterEvent* Event) {
    const QMimeData* mime = Event->mimeData();
    const QStringList types = mime->formats();
    if (mime->hasUrls() || mime->hasImage() ||
        std::any_of(types.begin(), types.end(), [](const QString& Type) { return Type.startsWith("image/"); }))
        Event->acceptProposedAction();
}

// The first local file of a drop, its name taken whole, as the bytes of the
// drop's own text/uri-list; without one, the picture data the drop carries,
// taken as a paste is.
void TForm1::dropEvent(QDropEvent* Event) {
    QByteArray uriList = Event->mimeData()->data(QStringLiteral("text/uri-list"));
    std::string name = FirstLocalFile(std::string_view(uriList.constData(), static_cast<std::size_t>(uriList.size())),
                                      QSysInfo::machineHostName().toStdString());
    if (name.empty()) {
        App.Guarded([&] {
            if (TakePicture(*Event->mimeData()))
                Event->acceptProposedAction();
        });
        return;
    }
    Event->acceptProposedAction();
    App.Guarded([&] { WMDropFiles(name); });
}

void TForm1::WMDropFiles(const std::string& DroppedName) {
    OpenPicture(DroppedName);
}

// Sees every key press before it is dispatched; never consumes it. A folder
// key drops a rectangle being dragged, whether the next picture loads or not.
void TForm1::AppMessage(QKeyEvent& Msg) {
    if (Doc.FileList().empty())
        return;
    switch (VirtualKey(Msg.key())) {
    case VK_ESCAPE:
        close();
        break;
    case VK_PRIOR:
    case VK_LEFT:
    case VK_UP:
        CancelRectangle();
        LoadPicture(Doc.NextFile());
        break;
    case VK_NEXT:
    case VK_RIGHT:
    case VK_DOWN:
        CancelRectangle();
        LoadPicture(Doc.PreviousFile());
        break;
    default:
        break;
    }
}
