// What the firmware transfer needs from the printer link. The transfer owns no port: the link
// gives it a channel on the port kind chosen in the main window and keeps the port to itself
// (its session) until the transfer has closed the channel.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace quorlin::firmware {

// The port kind as the transfer sees it: it decides how replies are read and checked.
enum class FirmwarePort {
    Lpt, // nothing can be read
    Com, // replies read from the port; the check reply is exactly the trailer
    Usb, // replies collected by a reader thread from a second handle
    Net, // replies read from the socket; the trailer may sit anywhere in the check reply
};

// The USB printer opened a second time, for reading only. Used by the USB reply reader's thread
// alone; closed when the object goes, after that thread has ended.
class ReplySource {
public:
    virtual ~ReplySource() = default;

    // Waits at most `timeout` for bytes. Returns the count read (0 when none came in time), or
    // -1 when the handle failed (the printer went away); no read follows a failure.
    virtual long Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) = 0;
};

// One transfer's way to the printer. Called from the transfer's thread only.
class FirmwareChannel {
public:
    virtual ~FirmwareChannel() = default;

    // Writes one command or one payload block in one call, opening the port on demand as any
    // send of the link does. False when the port cannot be opened or did not take the block.
    virtual bool Send(std::span<const std::uint8_t> bytes) = 0;

    // COM and NET: waits at most `timeout` for reply bytes and returns the count read (0 when
    // none came in time), or -1 when the port failed. Never called for LPT or USB.
    virtual long Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) = 0;

    // USB: opens the printer a second time for reading its replies; null when that fails.
    // Called once, before the first send.
    virtual std::unique_ptr<ReplySource> OpenUsbReader() = 0;

    // Closes the port. Called once at the end of every transfer, whatever its outcome, after
    // the USB reply source has been released.
    virtual void Close() = 0;
};

} // namespace quorlin::firmware
