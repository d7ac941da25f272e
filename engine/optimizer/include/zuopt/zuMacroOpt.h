// The macro pass: runs a whole optimization script of its own on the graph,
// with a fresh default manager that shares the macro pass's interfaces (its
// printing, cancel state and pass list), for the load of the macro pass's
// run (zuOptBase::run): the nested passes count against its budget and stop
// at its cancel or refusal, and the nested script starts no pass after it.
#pragma once

#include <zuopt/zuOptBase.h>

#include <functional>

namespace Qel::Opt {

class zuOptManager;

class zuMacroOpt : public zuOptBase {
    ZU_DECLARE_CLASS(zuMacroOpt)
public:
    // Scripts that run scripts stop at this nesting depth.
    static constexpr int kMaxNestingDepth = 16;

    void userConstruct() override;
    void userDestruct() override;
    // Loads `_fileName` into `_fileRegistry`: false with "File name not
    // set", "Could not load optimization script" or "Invalid optimization
    // script" (no section "OPTIMIZE").
    bool configure(int section) override;
    // True for a null root; otherwise the nested run's result (false with a
    // message beyond kMaxNestingDepth nested runs).
    bool apply(zuSmartPointer<zuNode>& root) override;

    const char* getFileName() const { return _fileName.c_str(); }
    void setFileName(const char* name) { _fileName = name ? zuStringRef(name) : zuStringRef(); }
    zuRegistry* getFileRegistry() const { return _fileRegistry; }

    ZU_FIELD_HANDLE(String, fileName);

protected:
    // Runs the nested script: `run` gets the optimization manager of a
    // fresh default manager that shares this pass's interfaces and holds
    // `_fileRegistry`; false with a message beyond kMaxNestingDepth nested
    // runs.
    bool runNestedScript(const std::function<bool(zuOptManager*)>& run);
    zuStringRef _fileName;
    // The nested script, owned: made with the pass, deleted with it. The
    // core's registry is a plain class, so it is held outside the field
    // table (a copy of the pass makes its own when configured).
    zuRegistry* _fileRegistry;
};

} // namespace Qel::Opt
