#pragma once

#include "link/UniqueFd.h"

#include <optional>
#include <string>
#include <vector>

// Network namespaces for tests that broadcast or change addresses: nothing they do reaches the
// machine's own network. Needs root (CAP_SYS_ADMIN, CAP_NET_ADMIN) and iproute2's `ip`.
namespace quorlin::test {

// Why this process cannot build network namespaces; empty when it can. For GTEST_SKIP.
std::string NamespaceUnavailable();

// A network namespace of the test's own with its loopback up. It has no name and lives as long
// as its handle, so it is gone with the object, and with the test process even when that dies.
class NetNamespace {
public:
    // Throws std::runtime_error when no namespace can be made.
    NetNamespace();
    NetNamespace(const NetNamespace&) = delete;
    NetNamespace& operator=(const NetNamespace&) = delete;

    // Runs `ip ARGS` inside and returns its output; throws std::runtime_error with the output
    // when it fails.
    std::string Ip(const std::vector<std::string>& args) const;

    // Gives interface `name` the address `cidr` ("10.15.1.1/24") and brings it up; with a metric,
    // also a default route through it, without which a namespace cannot broadcast.
    void Up(const std::string& name, const std::string& cidr, std::optional<int> defaultRouteMetric = 0) const;

    // Waits until the kernel has taken note of the carrier of `name`: until then its routes carry
    // the "linkdown" flag, which would change under a test that compares them.
    void WaitForCarrier(const std::string& name) const;

    // A path that names the namespace to `ip ... netns PATH`.
    std::string Path() const;

    // The calling thread stays in the namespace while the guard lives: sockets and threads made
    // meanwhile belong to it.
    class Entered {
    public:
        ~Entered();
        Entered(const Entered&) = delete;
        Entered& operator=(const Entered&) = delete;

    private:
        friend class NetNamespace;
        explicit Entered(int target);
        link::UniqueFd m_home;
    };
    [[nodiscard]] Entered Enter() const;

private:
    link::UniqueFd m_handle;
};

// A veth pair from `a` (interface `aName`) to `b` (`bName`), both ends up with their addresses
// and a default route.
void ConnectVeth(const NetNamespace& a, const std::string& aName, const std::string& aCidr, const NetNamespace& b,
                 const std::string& bName, const std::string& bCidr);

// One Ethernet segment: a bridge in a namespace of its own that hosts join through veth pairs.
class Segment {
public:
    Segment();
    // Joins `host` as interface `name` with address `cidr` and a default route of `metric`.
    void Join(const NetNamespace& host, const std::string& name, const std::string& cidr, int metric = 0);

private:
    NetNamespace m_switch;
    int m_ports = 0;
};

} // namespace quorlin::test
