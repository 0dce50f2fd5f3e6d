#include "widgets/FileNameText.h"

#include <QDir>

#include <filesystem>
#include <system_error>

namespace {

std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

// Folder made absolute and lexically normal, "/" at its end; as it is when
// the current folder is gone.
std::string AbsoluteFolder(const std::string& folder) {
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    if (error)
        return folder;
    std::string absolute = (current / folder).lexically_normal().string();
    if (!absolute.ends_with('/'))
        absolute += '/';
    return absolute;
}

// The bytes of FolderText, a folder that a dialog returned ("/" at its end).
std::string FolderBytes(const QString& folderText, const std::string& folder) {
    std::string own = AbsoluteFolder(folder);
    if (QDir::cleanPath(folderText) == QDir::cleanPath(FileNameText(own)))
        return own;
    return Utf8(folderText);
}

} // namespace

QString FileNameText(const std::string& Name) {
    return QString::fromUtf8(Name.data(), static_cast<qsizetype>(Name.size()));
}

std::string FileNameBytes(const QString& Chosen, const std::string& Folder, const std::string& Name) {
    const qsizetype slash = Chosen.lastIndexOf('/');
    const QString nameText = Chosen.mid(slash + 1);
    std::string name = nameText == FileNameText(Name) ? Name : Utf8(nameText);
    if (slash < 0)
        return name;
    return FolderBytes(Chosen.left(slash + 1), Folder) + name;
}
