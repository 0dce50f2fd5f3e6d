#include "Unit1.h"

#include <FileNameParts.h>
#include <FolderSearch.h>
#include <TApplication.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QSysInfo>

#include <algorithm>
#include <array>
#include <string_view>

namespace {

const char* const OpenFilter = "所有图片文件|*.jpg;*.jpeg;*.bmp;*.png;*.gif|位图文件(*.bmp)|*.bmp|"
                               "JPEG(*.JPG;*.JPEG)|*.jpg;*.jpeg|PNG(*.PNG)|*.png|GIF(*.GIF)|*.gif";

// The extensions that the folder list takes and the drop and the command
// line accept, in any letter case: cameras and phones write "IMG_0001.JPG".
bool IsListedExtension(const std::string& ext) {
    static const std::array<std::string, 5> listed{".BMP", ".JPG", ".JPEG", ".PNG", ".GIF"};
    return std::find(listed.begin(), listed.end(), AsciiUpperCase(ext)) != listed.end();
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes that a URL's path stands for; a "%" not followed by two hex
// digits stands for itself.
std::string PercentDecode(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        int high = i + 2 < text.size() && text[i] == '%' ? HexDigit(text[i + 1]) : -1;
        int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
        if (low >= 0) {
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

bool IsThisHost(std::string_view host) {
    QString name = QString::fromUtf8(host.data(), static_cast<qsizetype>(host.size()));
    return host.empty() || name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           name.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

// The local file that one line of a text/uri-list names: "file:" in any
// case, an authority that is empty, "localhost" or this machine's name, and
// the path's bytes exactly as percent-encoded, whatever their encoding. Linux
// file names are bytes; decoding them as text would lose a name that is not
// UTF-8. Empty when the line names no local file.
std::string LocalFileOfUri(std::string_view uri) {
    if (AsciiUpperCase(std::string(uri.substr(0, 5))) != "FILE:")
        return {};
    std::string_view rest = uri.substr(5);
    if (rest.starts_with("//")) {
        std::size_t slash = rest.find('/', 2);
        if (slash == std::string_view::npos || !IsThisHost(rest.substr(2, slash - 2)))
            return {};
        rest = rest.substr(slash);
    }
    std::string path = PercentDecode(rest.substr(0, rest.find_first_of("?#")));
    if (!path.starts_with('/') || path.find('\0') != std::string::npos)
        return {};
    return path;
}

// The first local file of a text/uri-list: lines ended by CRLF (or LF alone),
// "#" lines are comments. Blanks around a line are dropped, as they cannot be
// part of a URL (a blank in a name is written "%20"). Empty when it names none.
std::string FirstLocalFile(const QByteArray& uriList) {
    std::string_view text(uriList.constData(), static_cast<std::size_t>(uriList.size()));
    while (!text.empty()) {
        std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        line.remove_prefix(std::min(line.find_first_not_of(" \t\r"), line.size()));
        line.remove_suffix(line.size() - (line.find_last_not_of(" \t\r") + 1));
        if (line.empty() || line.front() == '#')
            continue;
        if (std::string path = LocalFileOfUri(line); !path.empty())
            return path;
    }
    return {};
}

// Virtual key codes of the keys the folder list answers.
int VirtualKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    default:
        return 0;
    }
}

} // namespace

void TForm1::SpeedButton1Click() {
    OpenPictureDialog1.Filter = QString::fromUtf8(OpenFilter);
    if (!OpenPictureDialog1.Execute(this))
        return;
    std::string name = QFile::encodeName(OpenPictureDialog1.FileName).toStdString();
    FileIndex = BuildFileList(name, *FileList);
    LoadPicture(name);
    SpeedButton2->setEnabled(true);
}

void TForm1::OpenPicture(const std::string& FileName) {
    if (!IsListedExtension(ExtractFileExt(FileName))) {
        App.ShowMessage(QString::fromUtf8("不支持的文件格式！"));
        return;
    }
    FileIndex = BuildFileList(FileName, *FileList);
    LoadPicture(FileName);
    SpeedButton2->setEnabled(true);
}

int TForm1::BuildFileList(const std::string& FileName, std::vector<std::string>& List) {
    List.clear();
    FolderPath = ExtractFilePath(FileName);
    for (std::string& entry : SearchFolder(FolderPath))
        if (IsListedExtension(ExtractFileExt(entry)))
            List.push_back(std::move(entry));
    std::string name = ExtractFileName(FileName);
    int r = 0;
    for (std::size_t i = 0; i < List.size(); ++i)
        if (List[i] == name)
            r = static_cast<int>(i);
    return r;
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

// The first local file of a drop, its name taken whole, as the bytes of the
// drop's own text/uri-list.
void TForm1::dropEvent(QDropEvent* event) {
    std::string name = FirstLocalFile(event->mimeData()->data(QStringLiteral("text/uri-list")));
    if (name.empty())
        return;
    event->acceptProposedAction();
    App.Guarded([&] { WMDropFiles(name); });
}

void TForm1::WMDropFiles(const std::string& DroppedName) {
    OpenPicture(DroppedName);
}

// Sees every key press before it is dispatched; never consumes it.
void TForm1::AppMessage(QKeyEvent& Msg) {
    if (FileList->empty())
        return;
    int count = static_cast<int>(FileList->size());
    switch (VirtualKey(Msg.key())) {
    case 27:
        close();
        break;
    case 33:
    case 37:
    case 38:
        if (++FileIndex == count)
            FileIndex = 0;
        LoadPicture(FolderPath + FileList->at(static_cast<std::size_t>(FileIndex)));
        break;
    case 34:
    case 39:
    case 40:
        if (FileIndex == 0)
            FileIndex = count;
        --FileIndex;
        LoadPicture(FolderPath + FileList->at(static_cast<std::size_t>(FileIndex)));
        break;
    default:
        break;
    }
}
