#include "commands/SecretStore.h"

#include <libsecret/secret.h>

namespace quorlin::commands {
namespace {

const SecretSchema* Schema()
{
    static const SecretSchema schema = {
        "org.quorlin.PrinterTest",
        SECRET_SCHEMA_NONE,
        {{"setting", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

struct PasswordFree {
    void operator()(gchar* password) const { secret_password_free(password); }
};

class LibsecretStore final : public SecretStore {
public:
    std::optional<std::string> lookup(std::string_view name) override
    {
        const std::string key(name);
        GError* raw = nullptr;
        std::unique_ptr<gchar, PasswordFree> secret(
            secret_password_lookup_sync(Schema(), nullptr, &raw, "setting", key.c_str(), nullptr));
        Error error(raw);
        if (error || !secret)
            return std::nullopt;
        return std::string(secret.get());
    }

    bool store(std::string_view name, std::string_view secret) override
    {
        const std::string key(name);
        GError* raw = nullptr;
        if (secret.empty()) {
            secret_password_clear_sync(Schema(), nullptr, &raw, "setting", key.c_str(), nullptr);
            Error error(raw);
            return !error;
        }
        const std::string value(secret);
        const std::string label = "Quorlin Printer Test: " + key;
        const gboolean stored =
            secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr, &raw,
                                       "setting", key.c_str(), nullptr);
        Error error(raw);
        return stored && !error;
    }
};

} // namespace

std::unique_ptr<SecretStore> DesktopSecretStore()
{
    return std::make_unique<LibsecretStore>();
}

} // namespace quorlin::commands
