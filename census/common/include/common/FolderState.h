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

// The global names and the members of `folderState` they stand for: the
// aliases below and the tests are made from this one table.
#define CENSUS_FOLDER_STATE_NAMES(NAME)                                                                      \
    NAME(AppDir, AppDir)                                                                                     \
    NAME(StartDir, StartDir)                                                                                 \
    NAME(HomeDir, HomeDir)                                                                                   \
    NAME(DataDir, DataDir)                                                                                   \
    NAME(ThemeDir, ThemeDir)                                                                                 \
    NAME(PdfReaderPath, PdfReaderPath)                                                                       \
    NAME(ViewerExePath, ViewerExePath)

#define CENSUS_FOLDER_STATE_NAME(name, member) inline constinit auto& name = folderState.member;
CENSUS_FOLDER_STATE_NAMES(CENSUS_FOLDER_STATE_NAME)
#undef CENSUS_FOLDER_STATE_NAME

} // namespace census
