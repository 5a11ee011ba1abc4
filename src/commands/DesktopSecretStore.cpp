#include "commands/SecretStore.h"

#include <libsecret/secret.h>

#include <dlfcn.h>

namespace quorlin::commands {
namespace {

// libsecret and the GLib stack under it (a dozen libraries) are loaded when a secret is first
// asked for, not by every start of the programs: most runs never touch the keyring.
struct Libsecret {
    using Lookup = gchar* (*)(const SecretSchema*, GCancellable*, GError**, ...);
    using Clear = gboolean (*)(const SecretSchema*, GCancellable*, GError**, ...);
    using Store = gboolean (*)(const SecretSchema*, const gchar*, const gchar*, const gchar*, GCancellable*, GError**,
                               ...);
    Lookup lookup = nullptr;
    Clear clear = nullptr;
    Store store = nullptr;
    void (*passwordFree)(gchar*) = nullptr;
    void (*errorFree)(GError*) = nullptr;

    bool loaded() const { return lookup && clear && store && passwordFree && errorFree; }
};

// Loaded once and kept for the life of the process (GLib cannot be unloaded safely); null when
// the library is not installed.
const Libsecret* LoadLibsecret()
{
    static const Libsecret api = [] {
        Libsecret found;
        void* library = ::dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return found;
        const auto symbol = [library]<typename Fn>(Fn& into, const char* name) {
            into = reinterpret_cast<Fn>(::dlsym(library, name));
        };
        symbol(found.lookup, "secret_password_lookup_sync");
        symbol(found.clear, "secret_password_clear_sync");
        symbol(found.store, "secret_password_store_sync");
        symbol(found.passwordFree, "secret_password_free");
        symbol(found.errorFree, "g_error_free");
        return found;
    }();
    return api.loaded() ? &api : nullptr;
}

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
    void operator()(GError* error) const { LoadLibsecret()->errorFree(error); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

struct PasswordFree {
    void operator()(gchar* password) const { LoadLibsecret()->passwordFree(password); }
};

class LibsecretStore final : public SecretStore {
public:
    std::optional<std::string> lookup(std::string_view name) override
    {
        const Libsecret* api = LoadLibsecret();
        if (!api)
            return std::nullopt;
        const std::string key(name);
        GError* raw = nullptr;
        std::unique_ptr<gchar, PasswordFree> secret(
            api->lookup(Schema(), nullptr, &raw, "setting", key.c_str(), nullptr));
        Error error(raw);
        if (error || !secret)
            return std::nullopt;
        return std::string(secret.get());
    }

    bool store(std::string_view name, std::string_view secret) override
    {
        const Libsecret* api = LoadLibsecret();
        if (!api)
            return false;
        const std::string key(name);
        GError* raw = nullptr;
        if (secret.empty()) {
            api->clear(Schema(), nullptr, &raw, "setting", key.c_str(), nullptr);
            Error error(raw);
            return !error;
        }
        const std::string value(secret);
        const std::string label = "Quorlin Printer Test: " + key;
        const gboolean stored = api->store(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr,
                                           &raw, "setting", key.c_str(), nullptr);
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
