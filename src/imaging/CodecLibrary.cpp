#include "imaging/CodecLibrary.h"

#include "console/LibraryHandle.h"
#include "console/Log.h"
#include "console/Paths.h"

#include <dlfcn.h>

namespace quorlin::imaging {
namespace {

struct CodecLibrary {
    LibraryHandle handle;
    DecodeWithCodecFn decode = nullptr;
};

CodecLibrary Load()
{
    const auto path = paths::PluginDir() / kImageCodecsLibrary;
    CodecLibrary library{LibraryHandle(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)), nullptr};
    if (library.handle)
        library.decode = reinterpret_cast<DecodeWithCodecFn>(::dlsym(library.handle.get(), kDecodeWithCodecSymbol));
    if (!library.decode) {
        const char* why = ::dlerror();
        QUORLIN_LOG(logger::Level::err, "DecodeWithCodecLibrary", "cannot load the picture codecs: {}",
                    why ? why : path.string());
    }
    return library;
}

} // namespace

bool DecodeWithCodecLibrary(ImageFormat format, std::span<const std::uint8_t> file, RowSink& sink)
{
    static const CodecLibrary library = Load();
    return library.decode &&
           library.decode(static_cast<int>(format), file.data(), file.size(), &sink, PixelLimit()) != 0;
}

} // namespace quorlin::imaging
