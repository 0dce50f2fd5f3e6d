#include "widgets/FileNameText.h"

#include <QDir>

#include <filesystem>
#include <system_error>

namespace {

std::string Utf8(const QString& Text) {
    return Text.toUtf8().toStdString();
}

// Folder made absolute and lexically normal, "/" at its end; as it is when
// the current folder is gone.
std::string AbsoluteFolder(const std::string& Folder) {
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    if (error)
        return Folder;
    std::string absolute = (current / Folder).lexically_normal().string();
    if (!absolute.ends_with('/'))
        absolute += '/';
    return absolute;
}

// The bytes of FolderText, a folder that a dialog returned ("/" at its end).
std::string FolderBytes(const QString& FolderText, const std::string& Folder) {
    std::string own = AbsoluteFolder(Folder);
    if (QDir::cleanPath(FolderText) == QDir::cleanPath(FileNameText(own)))
        return own;
    return Utf8(FolderText);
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
