#pragma once

#include "console/Translate.h"

#include <filesystem>

namespace quorlin::test {

// Loads the language library built beside the tests; 0 when it loaded.
inline int LoadLanguageLibrary()
{
    return Translate_Load(std::filesystem::path(QUORLIN_PLUGIN_BUILD_DIR) / kLanguageLibrary);
}

} // namespace quorlin::test
