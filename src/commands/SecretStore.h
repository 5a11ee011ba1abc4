#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Secrets the tool may keep for the user (the printer's WiFi password), never in Printer.ini.
// Called from the user-interface thread or the command line; calls may block briefly while the
// desktop keyring answers.
namespace quorlin::commands {

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The secret kept under `name`, or std::nullopt when none is kept or nothing can be kept.
    virtual std::optional<std::string> lookup(std::string_view name) = 0;
    // Keeps `secret` under `name`; false when it could not be kept. An empty secret removes it.
    virtual bool store(std::string_view name, std::string_view secret) = 0;
};

// The desktop keyring (the Secret Service, through libsecret). When no keyring answers it keeps
// nothing: lookup finds nothing and store returns false.
std::unique_ptr<SecretStore> DesktopSecretStore();

} // namespace quorlin::commands
