#pragma once
// HUD layouts for tests: the shipped F16 layout, with keys replaced
// (later definitions win) or removed.

#include <QFile>

#include <string>
#include <utility>
#include <vector>

#include "cpl/util/lexer.h"
#include "cpl/util/registry.h"
#include "parse_helpers.h"

namespace hud_test {

inline std::string shippedLayoutText(const char* aircraft = "f16")
{
    QFile f(QStringLiteral(VOLANTRA_DATA "/%1/hud.ini").arg(aircraft));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

// The F16 layout with `extra` lines appended (they replace earlier keys)
// and the single-line key `removed` taken out.
inline void readLayoutText(cpl::util::registry& reg, const std::string& extra = {},
                           const std::string& removed = {})
{
    std::string text = shippedLayoutText();
    if (!removed.empty()) {
        const std::size_t at = text.find("\n" + removed + " ");
        if (at != std::string::npos) text.erase(at + 1, text.find('\n', at + 1) - at);
    }
    cpl_test::read_text(reg, text + "\n" + extra + "\n", cpl::util::bracket_syntax(), false);
}

} // namespace hud_test
