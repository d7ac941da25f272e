#pragma once
// The host's navigation module ("NavigateModule"): how the user moves the
// view. Mode 4 is the flight simulator's.

namespace nuvra::navigate {

class INavigateContext {
public:
    virtual ~INavigateContext() = default;
    virtual int getMode() = 0;
    virtual void setMode(int mode) = 0;
    // Puts the navigation back into its resting state.
    virtual void reset() = 0;
    // Two navigation settings that a plug-in may change and give back.
    virtual bool getFlag() = 0;
    virtual void setFlag(bool on) = 0;
    virtual int getValue() = 0;
    virtual void setValue(int value) = 0;
};

} // namespace nuvra::navigate
