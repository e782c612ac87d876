#pragma once
// A system library opened at run time instead of linked, so that a run which never needs it
// (headless, tests, tools) never maps it or what it pulls in. Opened once and kept open for
// the life of the process, as a linked library would be: contexts, buffers and callbacks
// made through it may outlive whatever asked for it first. Desktop builds only.
#include <dlfcn.h>

namespace rf {

class SystemLibrary final {
public:
    explicit SystemLibrary(const char* file) : handle_(dlopen(file, RTLD_NOW | RTLD_LOCAL)) {}

    bool opened() const { return handle_ != nullptr; }

    // Sets entry to the library's function called name; false (and entry null) when the
    // library or the function is missing.
    template <class Function>
    bool Find(Function& entry, const char* name) const {
        entry = handle_ ? reinterpret_cast<Function>(dlsym(handle_, name)) : nullptr;
        return entry != nullptr;
    }

private:
    void* handle_;
};

} // namespace rf
