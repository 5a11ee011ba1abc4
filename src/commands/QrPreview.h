#pragma once

#include "commands/CommandSettings.h"

#include <filesystem>
#include <string_view>

// The QR preview of the two-dimensional code dialog, drawn by libEnCodeQr.so. The library is
// loaded for each preview and unloaded right after, as the dialog has always done; without it
// there is simply no preview, and sending is not affected. User-interface thread only.
namespace quorlin::commands {

class QrPreview {
public:
    enum class Outcome {
        Made,      // `bitmap` was written
        NoLibrary, // the library or one of its functions is missing: show no preview, no message
        Failed,    // the library drew nothing: "Can't create bitmap"
    };
    struct Result {
        Outcome outcome = Outcome::Failed;
        std::filesystem::path bitmap;
        QrPreviewKeys keys; // the list texts as read back from Printer.ini, to show again
    };

    // The library in the program's own library folder.
    QrPreview();
    explicit QrPreview(std::filesystem::path library);

    // Writes the list texts under QR in Printer.ini, the text's printer bytes (code page
    // `codePage`) and a zero to "temp.txt" in the cache folder, then has the library draw.
    Result make(std::string_view text, int codePage, std::string_view levelText, std::string_view scaleText) const;

private:
    std::filesystem::path m_library;
};

} // namespace quorlin::commands
