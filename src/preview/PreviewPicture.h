#pragma once

#include "preview/Previewer.h"

#include <filesystem>
#include <string>

// The picture of a previewed job: its slips one below the other, each followed by a band with
// the cut mark (a dashed line across the paper for a full cut, one with a gap in the middle for a
// partial cut) and the kind of ending in words. As wide as the paper; never taller than the
// preview's picture limit and two bands (the last slip's and the one where the picture stops).
namespace quorlin::preview {

vprinter::Bitmap StackSlips(const JobPreview& preview);

// The stacked picture as a one-bit PNG at 8 dots per millimetre. False with `error` set when the
// file cannot be written.
bool WritePreviewPng(const JobPreview& preview, const std::filesystem::path& file, std::string& error);

} // namespace quorlin::preview
