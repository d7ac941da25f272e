// The folders the program works in, under their global names.
#pragma once
#include <QString>

namespace census {

struct FolderState {
    QString AppDir;   // the application folder
    QString StartDir; // the current folder when the start menu opened
    QString HomeDir;  // the folder the theme chooser returns to
    QString DataDir;  // the folder of the data set in force
    QString ThemeDir;
    QString PdfReaderPath;
    QString ViewerExePath;
};

// The program's one set of folders.
inline FolderState folderState;

inline constinit QString& AppDir = folderState.AppDir;
inline constinit QString& StartDir = folderState.StartDir;
inline constinit QString& HomeDir = folderState.HomeDir;
inline constinit QString& DataDir = folderState.DataDir;
inline constinit QString& ThemeDir = folderState.ThemeDir;
inline constinit QString& PdfReaderPath = folderState.PdfReaderPath;
inline constinit QString& ViewerExePath = folderState.ViewerExePath;

} // namespace census
