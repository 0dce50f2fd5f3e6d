#pragma once

#include <QString>

#include <string>

// File names are bytes, and need not be UTF-8 (an old archive unpacks GBK
// names as they were); the dialogs show and return text. These two convert,
// so that a name the user left as the dialog showed it keeps its bytes.

// The text a dialog shows for the file name or path Name: its bytes read as
// UTF-8, each byte that belongs to no valid sequence shown as U+FFFD.
QString FileNameText(const std::string& Name);

// The bytes of Chosen, a path that a dialog returned after it was shown the
// file name Name (no folder) of a file in the folder Folder (bytes, "/" at its
// end, empty for the current folder). A last part that shows as Name does is
// Name's bytes, and a folder that shows as Folder does (Folder made absolute
// against the current folder) is Folder's absolute bytes, "/" at its end;
// every other part is the UTF-8 of its text. So two names that show alike
// stay two files unless the user typed the name.
std::string FileNameBytes(const QString& Chosen, const std::string& Folder, const std::string& Name);
