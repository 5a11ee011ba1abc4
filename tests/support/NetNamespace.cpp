#include "support/NetNamespace.h"

#include "netadmin/ChildProcess.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace quorlin::test {
namespace {

std::runtime_error SystemError(const std::string& what)
{
    return std::runtime_error(what + ": " + std::strerror(errno));
}

int OpenOwnNamespace()
{
    return ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
}

} // namespace

std::string NamespaceUnavailable()
{
    static const std::string why = [] {
        try {
            NetNamespace probe;
            probe.Ip({"link", "show", "lo"});
            return std::string();
        } catch (const std::exception& e) {
            return "network namespaces need root (CAP_SYS_ADMIN, CAP_NET_ADMIN) and iproute2: " + std::string(e.what());
        }
    }();
    return why;
}

NetNamespace::NetNamespace()
{
    // A thread of its own leaves the namespace and then ends, so that no thread of the test stays
    // in it by accident; the handle keeps the namespace alive.
    int handle = -1;
    int error = 0;
    std::thread([&] {
        if (::unshare(CLONE_NEWNET) != 0 || (handle = OpenOwnNamespace()) < 0)
            error = errno;
    }).join();
    if (handle < 0) {
        errno = error;
        throw SystemError("new network namespace");
    }
    m_handle.reset(handle);
    Ip({"link", "set", "lo", "up"});
}

std::string NetNamespace::Ip(const std::vector<std::string>& args) const
{
    std::vector<std::string> argv{"ip"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string output;
    int status = -1;
    {
        const auto inside = Enter();
        netadmin::ChildProcess child(argv);
        netadmin::StopSignal never;
        status = child.Run([&](std::string_view line) { output.append(line).append("\n"); }, never);
    }
    if (status != 0) {
        std::string command;
        for (const auto& a : argv)
            command += a + " ";
        throw std::runtime_error(command + "failed: " + output);
    }
    return output;
}

void NetNamespace::Up(const std::string& name, const std::string& cidr, std::optional<int> defaultRouteMetric) const
{
    Ip({"addr", "add", cidr, "brd", "+", "dev", name});
    Ip({"link", "set", name, "up"});
    if (defaultRouteMetric)
        Ip({"route", "add", "default", "dev", name, "metric", std::to_string(*defaultRouteMetric)});
}

void NetNamespace::WaitForCarrier(const std::string& name) const
{
    // Carrier changes reach the routes through the kernel's link watch, up to a second later.
    for (int i = 0; i < 300; ++i) {
        if (Ip({"-4", "route", "show", "table", "all", "dev", name}).find("linkdown") == std::string::npos)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error(name + ": no carrier after 3 s");
}

std::string NetNamespace::Path() const
{
    return "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(m_handle.get());
}

NetNamespace::Entered::Entered(int target) : m_home(OpenOwnNamespace())
{
    if (!m_home.valid() || ::setns(target, CLONE_NEWNET) != 0)
        throw SystemError("enter network namespace");
}

NetNamespace::Entered::~Entered()
{
    ::setns(m_home.get(), CLONE_NEWNET);
}

NetNamespace::Entered NetNamespace::Enter() const
{
    return Entered(m_handle.get());
}

void ConnectVeth(const NetNamespace& a, const std::string& aName, const std::string& aCidr, const NetNamespace& b,
                 const std::string& bName, const std::string& bCidr)
{
    a.Ip({"link", "add", aName, "type", "veth", "peer", "name", bName, "netns", b.Path()});
    a.Up(aName, aCidr);
    b.Up(bName, bCidr);
    a.WaitForCarrier(aName);
    b.WaitForCarrier(bName);
}

Segment::Segment()
{
    m_switch.Ip({"link", "add", "br0", "type", "bridge"});
    m_switch.Ip({"link", "set", "br0", "up"});
}

void Segment::Join(const NetNamespace& host, const std::string& name, const std::string& cidr, int metric)
{
    const std::string port = "port" + std::to_string(m_ports++);
    m_switch.Ip({"link", "add", port, "type", "veth", "peer", "name", name, "netns", host.Path()});
    m_switch.Ip({"link", "set", port, "master", "br0", "up"});
    host.Up(name, cidr, metric);
    host.WaitForCarrier(name);
}

} // namespace quorlin::test
