#include "commands/QrPreview.h"

#include "commands/EnCodeQrAbi.h"
#include "commands/SettingText.h"
#include "console/CodePage.h"
#include "console/LibraryHandle.h"
#include "console/Paths.h"
#include "console/Settings.h"

#include <cstring>
#include <dlfcn.h>
#include <memory>

namespace quorlin::commands {

QrPreview::QrPreview() : QrPreview(paths::PluginDir() / kQrLibrary) {}

QrPreview::QrPreview(std::filesystem::path library) : m_library(std::move(library)) {}

QrPreview::Result QrPreview::make(std::string_view text, int codePage, std::string_view levelText,
                                  std::string_view scaleText) const
{
    Result result;
    const LibraryHandle library(::dlopen(m_library.c_str(), RTLD_NOW | RTLD_LOCAL));
    const auto setFile = library ? reinterpret_cast<SetQrConFileFn>(::dlsym(library.get(), "SetQrConFile")) : nullptr;
    const auto encode = library ? reinterpret_cast<EnQrTextFn>(::dlsym(library.get(), "EnQrText")) : nullptr;

    SaveQrPreviewKeys(levelText, scaleText);
    result.keys = LoadQrPreviewKeys();
    if (!setFile || !encode) {
        result.outcome = Outcome::NoLibrary;
        return result;
    }
    const auto bytes = EncodeCodePage(SettingTextCodePage(codePage), text);
    if (!bytes)
        return result;
    std::error_code ec;
    std::filesystem::create_directories(paths::CacheDir(), ec);
    WriteFileAtomically(paths::CacheDir() / kQrTextName, *bytes + '\0');

    setFile(paths::SettingsFile().c_str());
    const char* made = encode(bytes->c_str(), "");
    // The library's answer counts only when it sorts after "(null)", as it always has.
    if (made && std::strcmp(made, "(null)") > 0) {
        result.outcome = Outcome::Made;
        result.bitmap = paths::CacheDir() / kQrBitmapName;
    }
    return result;
}

} // namespace quorlin::commands
