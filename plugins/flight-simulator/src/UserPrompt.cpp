#include "volantra/UserPrompt.h"

#include <QApplication>
#include <QMessageBox>

#include <iostream>

namespace nuvra::volantra {

namespace {

class QtUserPrompt : public UserPrompt {
public:
    void critical(const QString& caption, const QString& text) override
    {
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QMessageBox::critical(nullptr, caption, text, QMessageBox::Ok);
        } else {
            std::cerr << caption.toLocal8Bit().constData() << ": " << text.toLocal8Bit().constData()
                      << std::endl;
        }
    }
};

QtUserPrompt defaultPrompt;
UserPrompt* currentPrompt = &defaultPrompt;

} // namespace

UserPrompt::~UserPrompt() = default;

UserPrompt& userPrompt() { return *currentPrompt; }

void setUserPrompt(UserPrompt* prompt) { currentPrompt = prompt ? prompt : &defaultPrompt; }

} // namespace nuvra::volantra
