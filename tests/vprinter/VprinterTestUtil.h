#pragma once

#include "Interpreter.h"
#include "Printer.h"
#include "support/Hex.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorlin::vprinter::test {

using quorlin::test::Hex;

// The whole "SET" block of the queue-ticket dialog with its opening values and 5 March 2024.
inline std::string QueueBlock()
{
    return Hex("1f1b1f 84 01 01 00 00 01 24 03 05 00") + Hex("1f1b1f 84 05 01") +
           Hex("1f1b1f 84 02 1b 40 1d 21 00 1b 45 01 1b 61 01") + "PLEASE WAIT FOR YOUR SERVICE SOON" +
           Hex("0a 0a 1d 21 77 1b 61 01") + "@cnt" + Hex("1b 4a ff 0a 1d 21 00 1b 21 20") + "@date" +
           Hex("1b 4a ff 1b 4a 30 1d 56 00") + "@end" + std::string(1, '\0');
}

// A GS ( k function: cn, fn and its parameters, with the length the header announces.
inline std::string SymbolFunction(int cn, int fn, const std::string& params = {})
{
    const std::size_t n = params.size() + 2;
    return std::string{'\x1d',
                       '(',
                       'k',
                       static_cast<char>(n & 0xff),
                       static_cast<char>(n >> 8),
                       static_cast<char>(cn),
                       static_cast<char>(fn)} +
           params;
}

// Standard output of a shell command.
inline std::string Shell(const std::string& command)
{
    std::array<char, 4096> buf{};
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return out;
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe.get())) > 0)
        out.append(buf.data(), n);
    return out;
}

inline std::span<const std::uint8_t> AsBytes(std::string_view s)
{
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// One printer with one interpreter, collecting what comes out.
struct Bench {
    Printer printer;
    std::vector<nlohmann::json> events;
    std::vector<Receipt> receipts;
    std::vector<std::uint8_t> replies;
    Interpreter interpreter;

    explicit Bench(int paperDots = 576, PaperLimits paper = {})
        : printer(paperDots, paper), interpreter(printer, "raw", [this](std::vector<std::uint8_t> b) {
              replies.insert(replies.end(), b.begin(), b.end());
          })
    {
        printer.SetEventSink([this](const nlohmann::json& e) { events.push_back(e); });
        printer.SetReceiptSink([this](const Receipt& r) { receipts.push_back(r); });
    }

    // Feeds a whole stream and lets the interpreter see the end of it.
    void Feed(std::string_view bytes)
    {
        interpreter.Feed(AsBytes(bytes));
        interpreter.EndOfData();
    }
    // Feeds the stream one byte per read.
    void FeedBytewise(std::string_view bytes)
    {
        for (char c : bytes)
            interpreter.Feed(AsBytes(std::string_view(&c, 1)));
        interpreter.EndOfData();
    }
    const nlohmann::json& Stored() { return printer.Stored(); }

    std::vector<nlohmann::json> EventsNamed(const std::string& cmd) const
    {
        std::vector<nlohmann::json> out;
        for (const auto& e : events)
            if (e.value("cmd", "") == cmd)
                out.push_back(e);
        return out;
    }
    bool AnyError() const
    {
        for (const auto& e : events)
            if (e.contains("error") || e.value("cmd", "").rfind("unknown", 0) == 0)
                return true;
        return false;
    }
};

} // namespace quorlin::vprinter::test
