// The printer application's test page: a receipt with text in both sizes, a QR code, a grey ramp
// reduced as print jobs are, and the queue's name, driver and device.
#pragma once

#include "printerapp/ReceiptEncoder.h"

#include <string>

namespace quorlin::printerapp {

struct TestPageInfo {
    std::string printerName;
    std::string driver;
    std::string device;
    int paperDots = 576;
    Finishing finishing;
};

// The whole receipt, ready for the printer. `qrText` goes into the QR code.
std::string TestPageBytes(const TestPageInfo& info, const std::string& qrText);

// A short slip that says which printer this is (Identify-Printer on printers without a beeper).
std::string IdentifySlipBytes(const std::string& printerName, const std::string& message);

} // namespace quorlin::printerapp
