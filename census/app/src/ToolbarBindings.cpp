#include "app/ToolbarBindings.h"

#include "thematic/NumericPainter.h"

#include <QStringList>

namespace census {

namespace {

const ToolbarBinding kBindings[] = {
    {"RenderBtn", RenderBtnClick},
};

} // namespace

std::span<const ToolbarBinding> ToolbarBindingTable() { return kBindings; }

QStringList BindToolbarCommands(TForm1& form)
{
    QStringList missing;
    for (const ToolbarBinding& b : kBindings) {
        const QString name = QString::fromLatin1(b.control);
        if (!BindToolbarCommand(form, name, b.command)) missing << name;
    }
    return missing;
}

} // namespace census
