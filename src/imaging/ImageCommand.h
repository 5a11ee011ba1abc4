// The two logo download commands built from picture files: FS q (several logos in one command,
// dot columns) and GS ( L function 67 (one logo under two key codes, dot rows).
#pragma once

#include "imaging/BaseCommand.h"
#include "imaging/Dither.h"

#include <string>
#include <vector>

namespace quorlin::vesk {

class ImageCommand : public BaseCommand {
public:
    // Appends one complete FS q command holding every picture of the list that loads, in list
    // order, each scaled down to maxWidth dots when wider (0: no scaling). Pictures that do not
    // load, or are too large for the command's 16-bit sizes, are left out and named in skipped
    // when it is given. Returns the number of logos in the command.
    int appendLogoSet(const std::vector<std::string>& paths, int maxWidth, std::vector<std::string>* skipped = nullptr,
                      imaging::Dither dither = imaging::Dither::Off);

    enum class NvResult { Appended, Undecodable, TooLarge };
    // Appends one complete GS ( L function 67 definition of the picture at its own size under key
    // codes kc1 kc2 (low byte of each). Nothing is appended when the picture does not load or its
    // dots do not fit the command's 16-bit parameter count.
    NvResult appendNvGraphic(const std::string& path, int kc1, int kc2, imaging::Dither dither = imaging::Dither::Off);
};

} // namespace quorlin::vesk
