/*
 * Sends images through an external editor program and takes the edited pixels back. The configure
 * step checks that the editor is set and executable; visitor then saves an image as a PNG, runs
 * the editor on that file with the script name, loads the result and copies it into the visited
 * image. The editor path and time limit are read from the global registry at each run. One
 * temporary folder is made with the first file and shared by later images until postVisit or
 * userDestruct deletes it. A step that fails ends the visit before any pixels are copied back.
 */
#include <zuopt/zuOptInterface.h>
#include <zuopt/zuPhotoshopScript.h>

#include <zucore/ZezCore.h>
#include <zucore/zuRegistry.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Qel::Opt {

using Qel::Core::zuAdopt;
using Qel::Gfx::zuImage;

namespace {

// The editor named by the engine settings, and its time limit.
struct EditorSettings {
    std::string program;
    double timeoutSeconds = zuPhotoshopScript::kDefaultTimeoutSeconds;
};

// Without a global registry the program stays empty, which usePhotoshop reports as an editor that
// is not registered.
EditorSettings editorSettings()
{
    EditorSettings s;
    const Qel::Core::zuRegistry* settings = Qel::Core::ZezCore::getGlobalRegistry();
    if (!settings) return s;
    const int section = Qel::Core::zuRegistry::kSectionOptimizer;
    settings->getValue(section, zuPhotoshopScript::kEditorKey, s.program, "");
    double t = 0.0;
    // A limit of zero or less counts as unset, so the default stays in force.
    if (settings->getValue(section, zuPhotoshopScript::kTimeoutKey, t, 0.0) && t > 0.0) s.timeoutSeconds = t;
    return s;
}

enum class RunResult { kSucceeded, kFailed, kNotStarted, kTimedOut };

// Runs the argument vector (no shell) and waits for it, at most `timeout`
// seconds; a program still running then is killed (its own process id).
RunResult runProgram(const std::vector<std::string>& args, double timeout)
{
    std::vector<char*> argv;
    // The vector borrows the strings' storage, so args must outlive the spawn. The cast is needed
    // because posix_spawn takes pointers to non-const characters.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return RunResult::kNotStarted;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    auto pause = std::chrono::milliseconds(1);
    // Polls, because waitpid has no time limit of its own. The pauses run 1, 2, 4 up to 32 ms and
    // then stay at 50 ms, so a short run returns quickly and a long one costs little. The status
    // is read before the deadline is tested, so a program that ended during the last pause still
    // gives its own result.
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            // The spawn call can succeed although the program could not be executed; the child
            // then exits with 127, which is reported like a failed spawn.
            if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return RunResult::kNotStarted;
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? RunResult::kSucceeded : RunResult::kFailed;
        }
        // An interrupted wait is tried again on the next round; another error means the child can
        // no longer be waited for.
        if (done < 0 && errno != EINTR) return RunResult::kFailed;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // Collects the killed child, which would otherwise stay behind as a zombie process.
            waitpid(pid, &status, 0);
            return RunResult::kTimedOut;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

const char* nameOf(const zuImage* image)
{
    const char* n = image ? image->getName() : nullptr;
    return n && *n ? n : nullptr;
}

} // namespace

void zuPhotoshopScript::userConstruct()
{
    zuOptVisitObject::userConstruct();
    _temporaryFolder = "";
}

void zuPhotoshopScript::userDestruct() { removeTemporaryFolder(); }

zuMetaObject* zuPhotoshopScript::getVisitedObjectMeta() { return zuImage::getClassMetaSafe(); }

bool zuPhotoshopScript::configure(int section)
{
    _sectionHandle = section;
    return usePhotoshop(nullptr, nullptr);
}

// With a null path or action it stops after checking the editor, which is how configure tests the
// setup without starting anything.
bool zuPhotoshopScript::usePhotoshop(const char* path, const char* action)
{
    const EditorSettings editor = editorSettings();
    if (editor.program.empty()) {
        printf("Photoshop is not registered: please use Photoshp.reg\n");
        return false;
    }
    if (access(editor.program.c_str(), X_OK) != 0) {
        printf("photoshop is not installed on your machine: \n%s\n", editor.program.c_str());
        return false;
    }
    if (!path || !action) return true;
    switch (runProgram({editor.program, path, action}, editor.timeoutSeconds)) {
    case RunResult::kSucceeded: return true;
    case RunResult::kNotStarted:
        printf("photoshop is not installed on your machine: \n%s\n", editor.program.c_str());
        return false;
    case RunResult::kTimedOut:
        printf("The action %s did not end within %g seconds\n", action, editor.timeoutSeconds);
        return false;
    case RunResult::kFailed:
    default: printf("The action %s was not available in Photoshop\n", action); return false;
    }
}

// Returns the path of a new empty file in the temporary folder, or an empty string when the
// folder, the unique name or the file cannot be made.
std::string zuPhotoshopScript::makeTemporaryFile(const std::string& imageName)
{
    if (_temporaryFolder.isEmpty()) {
        std::error_code error;
        std::string pattern =
            (std::filesystem::temp_directory_path(error) / "zuPhotoshopScriptXXXXXX").string();
        if (error) return "";
        // mkdtemp writes the final name over the trailing X characters, so it needs a writable
        // copy with its own terminator.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data())) return "";
        _temporaryFolder = buffer.data();
    }
    Qel::Core::zuStringObj name(imageName + ".png");
    if (!zuOptInterface::makeNameUnique(_temporaryFolder.c_str(), name)) return "";
    const std::string path = std::string(_temporaryFolder.c_str()) + "/" + name.str();
    // O_EXCL makes the call fail if the name already exists, and mode 0600 keeps the file to the
    // current user. Creating it now reserves the name for the PNG written later.
    const int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return "";
    close(fd);
    return path;
}

void zuPhotoshopScript::removeTemporaryFolder()
{
    if (_temporaryFolder.isEmpty()) return;
    // The folder was made by mkdtemp for this pass: all it holds is ours.
    std::error_code error;
    // The error code overload does not throw on a file system error, and this also runs during
    // destruction. The path is cleared afterwards, so a second call does nothing and a later pass
    // makes a new folder.
    std::filesystem::remove_all(_temporaryFolder.c_str(), error);
    _temporaryFolder = "";
}

void zuPhotoshopScript::postVisit() { removeTemporaryFolder(); }

void zuPhotoshopScript::visitor(zuObject* object)
{
    zuImage* image = zuImage::dynamicCast(object);
    if (!image) return;
    const std::string name = nameOf(image) ? nameOf(image) : kUnnamedImage;
    const std::string fileName = Qel::Gfx::zuImageUtils::getFileName(name.c_str());
    if (!_allImages) {
        bool enabled = false;
        // With allImages off, images are opted in by file name: one without an entry in the
        // section is skipped silently, one with a false entry is skipped with a message.
        if (!_registry || !_registry->getValue(_sectionHandle, fileName.c_str(), enabled, false)) return;
        if (!enabled) {
            printf("image %s : disabled\n", fileName.c_str());
            return;
        }
    }
    // A name that is only a folder or dots still gives a plain file name.
    const std::string path = makeTemporaryFile(
        fileName.empty() || fileName == "." || fileName == ".." ? std::string(kUnnamedImage) : fileName);
    if (path.empty() || !image->saveAsPNG(path.c_str())) return;
    if (!usePhotoshop(path.c_str(), getScriptName())) {
        printf("Photoshop failed");
        return;
    }
    // Loading into a separate image keeps the visited one intact if the editor left a file that
    // cannot be read.
    zuSmartPointer<zuImage> loaded = zuAdopt(zuImage::_instantiate());
    if (!loaded->load(path.c_str())) {
        printf("The image %s has not been loaded back\n", path.c_str());
        return;
    }
    // The pixels come back; the image keeps its name and file name.
    const std::string originalFile = image->getFileName();
    image->copyFrom(loaded, Qel::Core::kCopyDeep);
    image->setName(name.c_str());
    image->setFileName(originalFile.c_str());
}

ZU_CLASS(zuPhotoshopScript, zuOptVisitObject, ZU_CONCRETE, ZU_FIELD(scriptName), ZU_FIELD(visible),
         ZU_FIELD(allImages).setDefault(true), ZU_FIELD(sectionHandle).setDefault(-1))

} // namespace Qel::Opt
