// Matching controller files against the active controller.
#include "volantra/ControllerFiles.h"

#include <QDir>
#include <QRegularExpression>

#include <stdexcept>

#include "cpl/util/registry.h"

namespace nuvra::volantra {

namespace {

constexpr const char* CONTROLLER_ENTRY = "Controller";
constexpr std::size_t CONTROLLER_ARGUMENTS = 5;

// Truncated toward zero, held within +-1e18 so that the conversion is defined.
long long truncatedBound(double value)
{
    // Written as a negation so that NaN also lands on the lower limit. Both limits fit in long
    // long, so a huge bound in a file acts as no limit for real counts.
    if (!(value >= -1e18)) return -1000000000000000000LL;
    if (value > 1e18) return 1000000000000000000LL;
    return static_cast<long long>(value);
}

} // namespace

// The match is not anchored and ignores case, so the pattern pad* is found in GamePad 2. An empty
// pattern matches any text.
bool wildcardFound(const QString& pattern, const QString& text)
{
    QString expression;
    for (const QChar c : pattern) {
        if (c == u'*')
            expression += QStringLiteral(".*");
        else if (c == u'?')
            expression += u'.';
        else
            expression += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(expression, QRegularExpression::CaseInsensitiveOption).match(text).hasMatch();
}

// One matching entry is enough: the name must fit and both counts must lie within their ranges,
// ends included. Entries with another name are skipped.
bool controllerFileSupports(const cpl::util::registry& file, const ControllerIdentity& device)
{
    const std::vector<boost::any>& entries = file.get_list(CONTROLLERS_SUPPORTED);
    const QString name = QString::fromLocal8Bit(device.name.data(), qsizetype(device.name.size()));
    for (const boost::any& element : entries) {
        const cpl::util::expression& entry = cpl::util::as_expression(element);
        if (entry.name != CONTROLLER_ENTRY) continue;
        const std::vector<boost::any>& args = entry.arguments;
        // Must come before the arguments are read by index; extra arguments are ignored.
        if (args.size() < CONTROLLER_ARGUMENTS)
            throw std::out_of_range(file.key_description(CONTROLLERS_SUPPORTED) + ": " + CONTROLLER_ENTRY +
                                    " should have at least 5 arguments");
        const QString pattern = QString::fromLocal8Bit(cpl::util::as_string(args[0]).c_str());
        const long long secondMin = truncatedBound(cpl::util::as_number(args[1]));
        const long long secondMax = truncatedBound(cpl::util::as_number(args[2]));
        const long long axisMin = truncatedBound(cpl::util::as_number(args[3]));
        const long long axisMax = truncatedBound(cpl::util::as_number(args[4]));
        if (wildcardFound(pattern, name) && device.secondCount >= secondMin &&
            device.secondCount <= secondMax && device.axisCount >= axisMin && device.axisCount <= axisMax)
            return true;
    }
    return false;
}

QString chooseControllerFile(const QString& folder, const QString& defaultFile,
                             const std::function<bool(const QString& path)>& supports)
{
    const QDir dir(folder);
    // A missing or unreadable folder is no error here and simply selects the default.
    if (!dir.exists() || !dir.isReadable()) return defaultFile;
    // The fixed order decides between several suitable files: the first by name, ignoring case,
    // wins.
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        // Plain joining means that the folder must already end with a separator.
        const QString path = folder + name;
        // The default file is never tested, as it is returned anyway when no other file fits.
        if (path != defaultFile && supports(path)) return path;
    }
    return defaultFile;
}

} // namespace nuvra::volantra
