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

// The global names and the members of `sessionState` they stand for: the
// aliases below and the tests are made from this one table.
#define CENSUS_SESSION_STATE_NAMES(NAME)                                                                     \
    NAME(IntroPlayed, IntroPlayed)                                                                           \
    NAME(ThemeChooserUsed, ThemeChooserUsed)                                                                 \
    NAME(BaseDriveFound, BaseDriveFound)                                                                     \
    NAME(UpdateDriveChosen, UpdateDriveChosen)                                                               \
    NAME(UpdateReturnAction, UpdateReturnAction)                                                             \
    NAME(ReturningToStart, ReturningToStart)                                                                 \
    NAME(ExitInProgress, ExitInProgress)

#define CENSUS_SESSION_STATE_NAME(name, member) inline constinit auto& name = sessionState.member;
CENSUS_SESSION_STATE_NAMES(CENSUS_SESSION_STATE_NAME)
#undef CENSUS_SESSION_STATE_NAME

} // namespace census
