#pragma once

#include <dlfcn.h>
#include <memory>

namespace quorlin {

// A library loaded with dlopen, closed when the handle goes.
struct DlClose {
    void operator()(void* handle) const { ::dlclose(handle); }
};
using LibraryHandle = std::unique_ptr<void, DlClose>;

} // namespace quorlin
