// The rules of the update and tutorial windows: the update folder of a
// drive, and the tutorial videos with their titles and panel sizes.
#pragma once
#include <QSize>
#include <QString>

#include <span>

namespace census {

// The update folder of a drive: its letter + ":\Nuq".
QString UpdateFolder(QChar drive);

struct Tutorial {
    const char* title; // as ComboBox1 lists it
    const char* file;  // the video below ":\tutorial\"
};

// The 20 tutorials in the list's order.
std::span<const Tutorial> Tutorials();

// Tutorials from this index on have no sound: the outside player shows them.
constexpr int kFirstSilentTutorial = 17;

// The video panel's size for a tutorial: 320 x 240 for the presentation
// (index 0), 628 x 472 for the others.
QSize TutorialPanelSize(int index);

} // namespace census
