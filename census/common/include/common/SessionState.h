// The start, update and exit flags of the program under their global names.
#pragma once

namespace census {

struct SessionState {
    int IntroPlayed = 0;
    int ThemeChooserUsed = 0;
    int BaseDriveFound = 0;
    int UpdateDriveChosen = 0;
    int UpdateReturnAction = 0;
    int ReturningToStart = 0;
    double ExitInProgress = 0.0;
};

// The flags of one run of the program.
inline SessionState sessionState;

inline constinit int& IntroPlayed = sessionState.IntroPlayed;
inline constinit int& ThemeChooserUsed = sessionState.ThemeChooserUsed;
inline constinit int& BaseDriveFound = sessionState.BaseDriveFound;
inline constinit int& UpdateDriveChosen = sessionState.UpdateDriveChosen;
inline constinit int& UpdateReturnAction = sessionState.UpdateReturnAction;
inline constinit int& ReturningToStart = sessionState.ReturningToStart;
inline constinit double& ExitInProgress = sessionState.ExitInProgress;

} // namespace census
