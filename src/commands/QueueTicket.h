#pragma once

#include "commands/CommandResult.h"

#include <array>
#include <chrono>
#include <string>
#include <string_view>

// The printer's queue tickets: a template the printer keeps and fills with the running number
// and the date. One block carries the start number, date, copies and template; an optional logo
// goes ahead of it as the printer's NV bit image 1 (FS q).
namespace quorlin::commands {

inline constexpr std::array<std::string_view, 3> kAlignments{"Left", "Center", "Right"};    // ESC a 0, 1, 2
inline constexpr std::string_view kQueueTopicOpening = "PLEASE WAIT FOR YOUR SERVICE SOON"; // translated
inline constexpr std::size_t kQueueTopicMax = 945;                                          // bytes, without a logo
inline constexpr std::size_t kQueueTopicMaxWithLogo = 940;                                  // bytes
inline constexpr int kQueueLogoMaxWidth = 576;                                              // dots
// The printer stores the logo before it takes anything else: 200 ms and another 500 ms.
inline constexpr std::chrono::milliseconds kQueueLogoPause{700};
inline constexpr int kQueueFirstYear = 2000, kQueueLastYear = 2099;  // two BCD digits
inline constexpr int kQueueInitialMin = 1, kQueueInitialMax = 65536; // sent less one, in 16 bits

struct QueueTicket {
    int initialValue = 1;
    int year = 2000, month = 1, day = 1;
    int copies = 1;       // 1 or 2
    std::string logoPath; // empty: no logo
    std::string topic;    // UTF-8; printed in bold
    int topicSize = 1;    // 1 to 8, width and height alike
    int topicAlign = 1;   // position in kAlignments
    int numberSize = 8;
    int numberAlign = 1;
};

// With a logo: the FS q download (pause kQueueLogoPause after it), then the template block.
// Refuses values outside their ranges, a date that does not exist or lies outside 2000 to 2099,
// a topic too long for the printer's buffer or holding the template's end mark "@end", and a logo
// picture that cannot be loaded (nothing is sent then: an empty FS q would erase the stored logos).
Built SetQueueTicket(const QueueTicket& ticket, int codePage);
Built QueueOff();

} // namespace quorlin::commands
