#pragma once

#include "preview/Previewer.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// Previews made on a thread of their own, for a window that follows an editor: only the newest
// request matters, so a new request replaces one still waiting and makes one being rendered give
// up at its next piece.
namespace quorlin::preview {

class BackgroundPreviewer {
public:
    struct Result {
        std::uint64_t ticket = 0; // the number Request gave
        JobPreview preview;
        vprinter::Bitmap picture; // StackSlips of the preview
    };
    // Called on the previewer's thread with the result of the newest request; never for a request
    // that a newer one replaced.
    using Done = std::function<void(Result)>;

    explicit BackgroundPreviewer(Done done, Limits limits = {});
    // Gives up the rendering in progress and waits for the thread.
    ~BackgroundPreviewer();
    BackgroundPreviewer(const BackgroundPreviewer&) = delete;
    BackgroundPreviewer& operator=(const BackgroundPreviewer&) = delete;

    // Asks for a preview of `bytes`; returns its ticket.
    std::uint64_t Request(std::string bytes, Setup setup);
    // True while a request waits or is being rendered.
    bool Busy() const;

private:
    struct Job {
        std::uint64_t ticket = 0;
        std::string bytes;
        Setup setup;
    };
    void Loop();

    Done m_done;
    Limits m_limits;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Job> m_waiting;
    std::uint64_t m_latest = 0;
    bool m_rendering = false;
    bool m_quit = false;
    std::thread m_thread; // last: started once everything above exists
};

} // namespace quorlin::preview
